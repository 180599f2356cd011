/*
 * Drives the help overlay through its button, language list and scroll bar while a local HTTP
 * server plays the translation service. The fixture installs its own defaults store and HTTP
 * client as program services, and serve() passes the server's address and key through the
 * environment, so it must run before a request is made. Replies arrive later, so tests wait with
 * processUntil, or hold replies on a separate queue to close the overlay first. The "lang" default
 * decides whether the first click opens the list or translates at once.
 */
#include <QApplication>
#include <QLabel>
#include <QListWidget>
#include <QPushButton>
#include <QScrollBar>
#include <QTextEdit>
#include <cstdlib>
#include <gtest/gtest.h>
#include <memory>

#include "help/languages.h"
#include "help/screens/info_dialog.h"
#include "kit/completion_queue.h"
#include "kit/widgets/program_services.h"
#include "kit/widgets/qt_wait.h"
#include "platform/core/log.h"
#include "platform/net/http_client.h"
#include "platform/settings/platform_settings.h"
#include "platform/store/user_defaults.h"
#include "support/test_env.h"
#include "support/test_http_server.h"

namespace help {
namespace {

using kittest::processUntil;
using nettest::Received;
using nettest::Reply;
using nettest::TestHttpServer;

constexpr const char* kKey = "test-key-0123456789";
const QString kHead = QStringLiteral("Distance");
const QString kMessage = QStringLiteral("Measure the distance to the path.\nType it in the field.");

class InfoDialogTest : public testing::Test {
protected:
    // Proxy settings inherited from the environment could divert requests meant for the local
    // server, so they go before the first test.
    static void SetUpTestSuite() {
        for (const char* name : {"http_proxy", "https_proxy", "HTTP_PROXY", "HTTPS_PROXY", "all_proxy", "ALL_PROXY"})
            unsetenv(name);
    }
    InfoDialogTest() { kit::setProgramServices({&defaults, &http, nullptr, {}}); }
    ~InfoDialogTest() override {
        // The services hold pointers to members of this fixture, so they are withdrawn here,
        // before those members are destroyed.
        kit::setProgramServices({});
        for (const char* name : {"QUORVEX_TRANSLATION_URL", "QUORVEX_TRANSLATION_API_KEY"}) unsetenv(name);
        // Reading the settings again after the variables are gone keeps this test's server address
        // from leaking into the next one.
        settings::reloadPlatform();
    }
    // A translation service on this machine answering every request with `reply`.
    void serve(Reply reply) {
        // Each call replaces the previous server, so received() counts from zero again; the reply
        // is captured by value because it outlives this call.
        server = std::make_unique<TestHttpServer>([reply](const Received&) { return reply; });
        setenv("QUORVEX_TRANSLATION_URL", server->base().c_str(), 1);
        setenv("QUORVEX_TRANSLATION_API_KEY", kKey, 1);
        settings::reloadPlatform();
    }
    std::unique_ptr<infoDialog> overlay() {
        return std::make_unique<infoDialog>(QSize(1280, 800), kMessage, kHead, false, &parent);
    }
    // Needs "lang" to be unset: the first click then opens the list and the second confirms the
    // chosen row. A failed ASSERT leaves just this helper, not the calling test.
    void pick(infoDialog& d, const char* code) {
        d.transBtn()->click();
        ASSERT_TRUE(d.picklang());
        // Codes and list rows share their order, so the index of a code is also its row in the
        // picker.
        const qsizetype row = d.codeArray().indexOf(QString::fromUtf8(code));
        ASSERT_GE(row, 0);
        d.picker()->setCurrentRow(static_cast<int>(row));
        d.transBtn()->click();
    }

    QWidget parent;
    store::UserDefaults defaults{testenv::freshDir("overlay") / "defaults.json"};
    net::HttpClient http;
    std::unique_ptr<TestHttpServer> server;
};

TEST_F(InfoDialogTest, TheFirstTranslatePicksALanguageThenShowsTheTranslation) {
    serve(Reply{.body = R"({"data":{"translations":[{"translatedText":"Titel\n\nAbsatz eins\n\nAbsatz zwei"}]}})"});
    // Capturing starts before the first click, so the check for the key covers the whole exchange.
    qlog::Capture log;
    auto d = overlay();
    d->transBtn()->click();
    EXPECT_TRUE(d->picklang());
    EXPECT_EQ(d->title()->text(), "Pick language");
    EXPECT_EQ(d->transBtn()->text(), "PICK");
    EXPECT_TRUE(d->body()->toPlainText().isEmpty());
    // ASSERT rather than EXPECT, because item(6) below would be a null pointer in a shorter list.
    ASSERT_EQ(d->picker()->count(), 46);
    EXPECT_EQ(d->langArray().size(), 46);
    EXPECT_EQ(d->picker()->item(6)->text(), "Chinese Simplified");
    EXPECT_EQ(d->codeArray()[6], "zh-CN");

    d->picker()->setCurrentRow(static_cast<int>(d->codeArray().indexOf("de")));
    d->transBtn()->click();
    // These four checks run before the wait: confirming the row closes the list, hides the button
    // and stores the language without needing the reply.
    EXPECT_FALSE(d->picklang());
    EXPECT_TRUE(d->picker()->isHidden());
    EXPECT_TRUE(d->transBtn()->isHidden());
    EXPECT_EQ(defaults.string("lang"), "de");
    // The reply is split at its first blank line: "Titel" becomes the title, and the remaining two
    // paragraphs stay together as the body.
    ASSERT_TRUE(processUntil([&] { return d->title()->text() == "Titel"; }));
    EXPECT_EQ(d->body()->toPlainText(), "Absatz eins\n\nAbsatz zwei");

    ASSERT_EQ(server->received().size(), 1u);
    const std::string target = server->received()[0].target;
    // The ampersands on both sides pin the whole value, so a longer code that begins with "de"
    // would not match.
    EXPECT_NE(target.find("&target=de&"), std::string::npos) << target;
    // Title and text travel as one query joined by a blank line, encoded as %0A%0A, which is what
    // lets the reply be split again.
    EXPECT_NE(target.find("&q=Distance%0A%0AMeasure%20the%20distance"), std::string::npos) << target;
    EXPECT_FALSE(log.contains(kKey)) << "the key never reaches the log";
}

TEST_F(InfoDialogTest, ARememberedLanguageTranslatesAtOnce) {
    serve(Reply{.body = R"({"data":{"translations":[{"translatedText":"Nur ein Absatz"}]}})"});
    defaults.set("lang", store::Value(std::string("fr")));
    auto d = overlay();
    d->transBtn()->click();
    EXPECT_FALSE(d->picklang());
    // With a language remembered the list is not even created, so the pointer is still null rather
    // than a hidden widget.
    EXPECT_EQ(d->picker(), nullptr);
    // The wait watches the body because the title does not change in this case.
    ASSERT_TRUE(processUntil([&] { return d->body()->toPlainText() == "Nur ein Absatz"; }));
    EXPECT_EQ(d->title()->text(), kHead) << "a reply without a paragraph break keeps the title";
    EXPECT_FALSE(d->transBtn()->isHidden());
    ASSERT_EQ(server->received().size(), 1u);
    EXPECT_NE(server->received()[0].target.find("&target=fr&"), std::string::npos);
}

TEST_F(InfoDialogTest, AFailedTranslationShowsTheOriginalAgain) {
    struct Case {
        const char* name;
        Reply reply;
    } cases[] = {
        {"error status", Reply{.status = 500, .body = "{}"}},
        {"no translation", Reply{.body = R"({"data":{"translations":[]}})"}},
        {"not JSON", Reply{.body = "<html>busy</html>", .contentType = "text/html"}},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(k.name);
        // The previous case stored "de" when it picked; left in place, it would make the first
        // click translate at once and pick() would fail.
        defaults.remove("lang");
        serve(k.reply);
        auto d = overlay();
        const QString original = d->body()->toPlainText();
        pick(*d, "de");
        // The request count shows that the service was really asked, so a title that merely never
        // changed cannot satisfy the wait.
        ASSERT_TRUE(processUntil([&] { return server->received().size() == 1 && d->title()->text() == kHead; }));
        EXPECT_EQ(d->body()->toPlainText(), original);
        EXPECT_FALSE(d->picklang());
        EXPECT_FALSE(d->transBtn()->isHidden()) << "the user can try again";
        EXPECT_EQ(d->transBtn()->text(), "TRANSLATE");
    }

    // No service configured at all: nothing is sent and the original stays.
    unsetenv("QUORVEX_TRANSLATION_URL");
    // Just the address is removed; the key set by serve() is still there, so a key alone must not
    // start a request.
    settings::reloadPlatform();
    defaults.remove("lang");
    auto d = overlay();
    pick(*d, "de");
    // There is no wait here: without a service the original title has to be back by the time
    // pick() returns.
    EXPECT_EQ(d->title()->text(), kHead);
    EXPECT_FALSE(d->body()->toPlainText().isEmpty());
}

TEST_F(InfoDialogTest, AReplyForAClosedOverlayIsDropped) {
    serve(Reply{.body = R"({"data":{"translations":[{"translatedText":"Titel\n\nText"}]}})"});
    defaults.set("lang", store::Value(std::string("de")));
    // Replies wait on a queue of their own, so the overlay can close between reply and delivery.
    kittest::CompletionQueue replies;
    // Declared after its queue, so the client is destroyed first and never outlives the queue it
    // posts to.
    net::HttpClient held(replies);
    kit::setProgramServices({&defaults, &held, nullptr, {}});
    auto d = overlay();
    d->transBtn()->click();
    // Waits until the completion is queued but does not run it, which fixes the moment at which
    // the overlay closes.
    ASSERT_TRUE(replies.waitPosted(1));
    d.reset();
    ASSERT_TRUE(replies.runUntilPosted(1));  // delivered to nobody, touching nothing
    EXPECT_EQ(server->received().size(), 1u);
    // The client is local to this test and dies before the fixture's destructor runs, so the
    // services must let go of it here.
    kit::setProgramServices({});
}

TEST_F(InfoDialogTest, TheGradientHintShowsOnlyForOverflowingTextUntilItIsScrolled) {
    // 200 lines in a screen 800 pixels high would leave 4 pixels a line, so this text overflows
    // with any readable font.
    const QString longText = QStringLiteral("A line of help text that goes on.\n").repeated(200);
    infoDialog small(QSize(1280, 800), kMessage, kHead, false, &parent);
    EXPECT_EQ(small.transView(), nullptr);
    infoDialog tall(QSize(1280, 800), longText, kHead, true, &parent);
    ASSERT_NE(tall.transView(), nullptr);
    EXPECT_TRUE(tall.layout().overflows);
    parent.resize(1280, 800);
    // Qt reports a child as visible only when its ancestors are shown too, so the parent is shown
    // before the hint is checked.
    parent.show();
    EXPECT_TRUE(tall.transView()->isVisible());
    tall.body()->verticalScrollBar()->setValue(40);
    EXPECT_FALSE(tall.transView()->isVisible());
}

}  // namespace
}  // namespace help
