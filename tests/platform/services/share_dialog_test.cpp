/*
 * Drives ShareDialog without showing it: where it says the file is, what happens when the file is
 * opened or copied, and the folder the copy picker starts in. The function that opens a URL is
 * handed to the dialog, so the tests decide whether opening succeeds and no application is
 * started. Failures are reported in a label inside the dialog, which the tests read after calling
 * openFile and saveCopy directly. The fixture gives each test a directory and a small results file
 * of its own.
 */
#include <QDir>
#include <QLabel>
#include <QPushButton>
#include <cstdlib>
#include <fstream>
#include <gtest/gtest.h>
#include <string>

#include "platform/services/share_dialog.h"
#include "support/test_env.h"

namespace services {
namespace {

namespace fs = std::filesystem;

// Binary mode keeps the bytes as they are. A file that cannot be opened gives an empty string,
// which fails the comparison.
std::string contents(const fs::path& file) {
    std::ifstream in(file, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
}

class ShareDialogTest : public testing::Test {
protected:
    ShareDialogTest() {
        // The directory is named after the running test, so the tests do not see each other's
        // copies.
        dir = testenv::freshDir(testing::UnitTest::GetInstance()->current_test_info()->name());
        file = dir / "Quorvex_results.csv";
        std::ofstream(file) << "Date,Hour\n";
    }
    fs::path dir, file;
};

TEST_F(ShareDialogTest, SaysWhereTheFileIs) {
    ShareDialog dialog(file, "Quorvex Results", nullptr, [](const QUrl&) { return false; });
    EXPECT_TRUE(dialog.whereLabel()->text().contains(QString::fromStdString(file.string())))
        << dialog.whereLabel()->text().toStdString();
    // The dialog is not on screen, so isVisible() would be false for its children in any case;
    // isVisibleTo tells whether the label would show along with the dialog.
    EXPECT_FALSE(dialog.problemLabel()->isVisibleTo(&dialog));
    dialog.openFile();  // with the problem shown too, for looking at
    // A picture is written only when the variable names a folder; an unset or empty one leaves the
    // step out.
    if (const char* shots = std::getenv("SCREENSHOT_DIR"); shots != nullptr && *shots != '\0') {
        // A dialog that was not shown has not been laid out yet, so it gets its size before it is
        // grabbed.
        dialog.adjustSize();
        dialog.grab().save(QString::fromUtf8(shots) + "/share_dialog.png");
    }
}

TEST_F(ShareDialogTest, OpeningAndCopyingSayWhatWentWrong) {
    struct Case {
        const char* name;
        bool opens;
        bool copyIntoMissingFolder;
        const char* said;  // "" = nothing
    };
    const Case cases[] = {
        {"an application opens it", true, false, ""},
        {"no application opens it", false, false, "No application on this computer opens Quorvex_results.csv"},
        {"the copy's folder is missing", true, true, "The copy could not be written to"},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(k.name);
        QUrl opened;
        // A new dialog for each case starts without a message from the one before. The lambda
        // notes the URL and answers as the case asks.
        ShareDialog dialog(file, "Quorvex Results", nullptr, [&](const QUrl& url) {
            opened = url;
            return k.opens;
        });
        EXPECT_EQ(dialog.openFile(), k.opens);
        EXPECT_EQ(opened.toLocalFile().toStdString(), file.string());
        // The folder "gone" is not created anywhere. The first two cases copy to the same target,
        // so the second also shows that an existing copy is replaced.
        const fs::path target = k.copyIntoMissingFolder ? dir / "gone" / "copy.csv" : dir / "copy.csv";
        EXPECT_EQ(dialog.saveCopy(target), !k.copyIntoMissingFolder);
        if (!k.copyIntoMissingFolder) {
            EXPECT_EQ(contents(target), "Date,Hour\n");
        }
        const bool said = *k.said != '\0';
        // Checked after both actions: when opening failed and the copy then succeeded, the message
        // about opening must still be there.
        EXPECT_EQ(dialog.problemLabel()->isVisibleTo(&dialog), said);
        if (said) {
            EXPECT_TRUE(dialog.problemLabel()->text().contains(k.said)) << dialog.problemLabel()->text().toStdString();
        }
    }
}

TEST_F(ShareDialogTest, TheCopyPickerStartsInTheDocumentsFolderElseAtHome) {
    // Copied before setenv, which may invalidate the pointer from getenv.
    const std::string savedHome = std::getenv("HOME");
    const fs::path home = dir / "home";
    fs::create_directories(home);
    setenv("HOME", home.c_str(), 1);
    EXPECT_EQ(saveCopyFolder().toStdString(), home.string()) << "no documents folder yet";
    // The same call now gives another answer, so the folder is looked up each time and not
    // remembered.
    fs::create_directories(home / "Documents");
    EXPECT_EQ(saveCopyFolder().toStdString(), (home / "Documents").string());
    setenv("HOME", savedHome.c_str(), 1);
}

}  // namespace
}  // namespace services
