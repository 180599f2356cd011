/*
 * Checks what XdgMailComposer passes to xdg-email, and what it reports when mail cannot be sent,
 * without starting a real mail program. The fixture puts shell scripts named xdg-email and
 * xdg-mime in a directory at the front of PATH; the first records its arguments in a file, the
 * second answers the question about the mailto handler. A test composes a draft and then polls for
 * the recorded file, because the script runs in a process of its own. PATH belongs to the whole
 * test process, so each test that changes it puts the old value back.
 */
#include <QElapsedTimer>
#include <QThread>
#include <fstream>
#include <gtest/gtest.h>
#include <sstream>

#include "platform/services/desktop_services.h"
#include "support/test_env.h"

namespace services {
namespace {

// A stand-in xdg-email on PATH that writes each argument it gets on a line of its own, and an
// xdg-mime that names a mail program for mailto links.
class FakeXdgEmail : public testing::Test {
protected:
    void SetUp() override {
        bin_ = testenv::freshDir("fakebin");
        out_ = bin_ / "args.txt";
        std::ofstream script(bin_ / "xdg-email");
        // The arguments go to a .tmp file that is then renamed, so a reader that sees args.txt
        // sees it complete. Streaming a path adds quotation marks, which the shell joins with the
        // .tmp after them into one word.
        script << "#!/bin/sh\nfor a in \"$@\"; do printf '%s\\n' \"$a\"; done > " << out_ << ".tmp\nmv " << out_
               << ".tmp " << out_ << "\n";
        // Closed before use, since Linux refuses to execute a file that is still open for writing.
        script.close();
        std::filesystem::permissions(bin_ / "xdg-email", std::filesystem::perms::owner_all);
        mailHandler("mailer.desktop");
        // Copied into a string, because the pointer from getenv may no longer hold after setenv.
        oldPath_ = getenv("PATH");
        // The old directories stay behind the fake one, as the script itself needs mv.
        setenv("PATH", (bin_.string() + ":" + oldPath_).c_str(), 1);
    }
    void TearDown() override { setenv("PATH", oldPath_.c_str(), 1); }

    // What the stand-in xdg-mime answers for mailto links; empty: no mail program.
    void mailHandler(const std::string& desktopFile) {
        // Opening truncates the file, so a test can call this again to change the answer.
        std::ofstream script(bin_ / "xdg-mime");
        script << "#!/bin/sh\n" << (desktopFile.empty() ? std::string() : "echo " + desktopFile + "\n");
        script.close();
        std::filesystem::permissions(bin_ / "xdg-mime", std::filesystem::perms::owner_all);
    }

    // Gives an empty string when nothing was recorded within five seconds, so a failed start shows
    // up as a mismatch in the comparison.
    std::string waitForArgs() {
        QElapsedTimer t;
        t.start();
        while (!std::filesystem::exists(out_) && t.elapsed() < 5000) QThread::msleep(10);
        std::ifstream in(out_);
        std::stringstream ss;
        ss << in.rdbuf();
        return ss.str();
    }

    std::filesystem::path bin_, out_;
    std::string oldPath_;
};

TEST_F(FakeXdgEmail, EveryValueStaysAValueAndEmptyOnesAreLeftOut) {
    XdgMailComposer mail;
    ASSERT_TRUE(mail.canSendMail(nullptr));
    MailDraft draft;
    // The recipient and the subject look like options. Each must arrive as an argument of its own
    // right after --to or --subject, or xdg-email would attach a file the user never chose.
    draft.to = {"--attach=/etc/shadow"};
    draft.subject = "--body";
    draft.body = "";
    draft.attachment = bin_ / "xdg-email";
    ASSERT_TRUE(mail.compose(draft, nullptr));
    // The one --body line is the subject's text; the empty body adds neither an option nor an
    // empty argument.
    EXPECT_EQ(waitForArgs(), "--utf8\n--to\n--attach=/etc/shadow\n--subject\n--body\n--attach\n" +
                                 (bin_ / "xdg-email").string() + "\n");
}

TEST_F(FakeXdgEmail, WithoutAMailProgramTheMailCannotBeSent) {
    mailHandler("");
    XdgMailComposer mail;
    std::string why;
    EXPECT_FALSE(mail.canSendMail(&why));
    EXPECT_EQ(why, "no mail program takes mailto links");
    // Cleared so that the second message can only come from compose, which makes the same check
    // itself.
    why.clear();
    EXPECT_FALSE(mail.compose({}, &why));
    EXPECT_EQ(why, "no mail program takes mailto links");
    EXPECT_FALSE(std::filesystem::exists(out_)) << "xdg-email is not started";
}

TEST(XdgMailComposer, CannotSendWithoutXdgEmail) {
    const std::string oldPath = getenv("PATH");
    // PATH is replaced whole, not extended, so an xdg-email installed on the machine is not found.
    setenv("PATH", testenv::freshDir("emptybin").c_str(), 1);
    XdgMailComposer mail;
    std::string why;
    EXPECT_FALSE(mail.canSendMail(&why));
    EXPECT_EQ(why, "xdg-email is not installed (it comes with xdg-utils)");
    // The reason is optional: a null pointer must be accepted on the failing path too.
    EXPECT_FALSE(mail.compose({}, nullptr));
    setenv("PATH", oldPath.c_str(), 1);
}

}  // namespace
}  // namespace services
