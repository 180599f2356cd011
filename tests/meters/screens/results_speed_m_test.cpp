// The two Duroz I results screens: the result text, the graph, the log view, the exports, the mail
// and the clear-log confirmation.
#include <QLabel>
#include <QPixmap>
#include <QPlainTextEdit>
#include <QTextEdit>
#include <fstream>
#include <sstream>

#include "kit/setup_export.h"
#include "meters/screens/results_m.h"
#include "meters/screens/results_speed_m.h"
#include "meters/speed_log.h"
#include "platform/store/entry_log.h"
#include "platform/store/app_paths.h"
#include "platform/text/locale.h"
#include "speed_m_fixture.h"

namespace meters {
namespace {

// Binary mode keeps line ends as they were written, so exports are compared byte for byte. A file
// that cannot be opened gives an empty text, which then fails the comparison with the expected
// rows.
std::string contents(const std::filesystem::path& file) {
    std::ifstream in(file, std::ios::binary);
    std::stringstream bytes;
    bytes << in.rdbuf();
    return bytes.str();
}

// Twenty points, a thirtieth of a second and 40 position units apart: the last is at 19 / 30 =
// 0.633 s and 100 + 40 * 19 = 860. The time and the number of points in the text agree with the
// arrays.
SpeedMResultsHandover sampleResult() {
    SpeedMResultsHandover h;
    for (int i = 0; i < 20; ++i) {
        h.timeArray.push_back(i / 30.0);
        h.posArray.push_back(100 + 40.0 * i);
    }
    h.resultsText = "Speed \t12.5 m/s\nTime \t0.633 s\nPoints \t20";
    return h;
}

// Stored oldest first, with fields separated by semicolons: date, hour, speed, unit, distance,
// direction, error and, in the third line only, an image. Two days and both directions let the
// tests see the grouping, the reversal and the optional last field.
const std::vector<std::string> kLog{"Dec 17, 2026;9:00:00 AM;3.5;m/s;10.0;Right;0.1",
                                    "Dec 18, 2026;10:00:00 AM;12.5;km/h;10.0;Right;1.2",
                                    "Dec 18, 2026;11:00:00 AM;13.5;km/h;10.0;Left;1.2;IMG_2.jpg"};

// Both results screens are driven through their common base SpeedLogResults where they agree, and
// through their own types where exports or mail differ.
class ResultsMTest : public meterstest::SpeedMScreenTest {
protected:
    // Clearing first keeps the log at exactly three lines, even when a test calls this once per
    // screen.
    void storeLog() {
        clearSpeedLog(*defaults);
        for (const std::string& line : kLog) speedLog(*defaults).append(store::Value(line));
    }
    // Gives null when the scene is not an S, so callers assert the result before using it. Events
    // are settled first, so the views are filled when the pointer is returned.
    template <typename S>
    S* open(const std::string& scene, const SpeedMResultsHandover& h = sampleResult()) {
        // "showResultsM" opens the newer screen; the older one is opened by name with the same data.
        ui::Screen* screen = nullptr;
        if (scene == "ResultsSpeedM") {
            screen = root()->performTransition("showResultsM", h);
        } else {
            screen = registry.instantiate(scene, h);
            navigator()->push(screen);
        }
        settle();
        return dynamic_cast<S*>(screen);
    }
};

TEST_F(ResultsMTest, ShowsTheResultTheTrackAndTheLogByDay) {
    storeLog();
    for (const std::string scene : {"ResultsSpeedM", "resultsM"}) {
        SCOPED_TRACE(scene);
        SpeedLogResults* r = open<SpeedLogResults>(scene);
        ASSERT_NE(r, nullptr);
        EXPECT_TRUE(r->resultsTextView->toPlainText().startsWith("Speed \t12.5 m/s"));
        EXPECT_FALSE(r->speedGraph->pixmap().isNull());
        // The newest day and the newest entry come first, the reverse of the stored order, and a
        // blank line goes before each day. Only hour, speed and unit are listed; distance,
        // direction, error and image stay out of the view.
        EXPECT_EQ(r->logView->toPlainText(),
                  "\n\nDec 18, 2026\n11:00:00 AM - 13.5 km/h\n10:00:00 AM - 12.5 km/h\n\nDec 17, 2026\n9:00:00 AM - 3.5 m/s");
        grab(scene + ".png");
        // The screen is taken off so that the next scene opens from the root again.
        r->popSelf();
        settle();
    }
}

TEST_F(ResultsMTest, ExportsInTheStoredFormat) {
    storeLog();
    // These four choices give tabs between fields, a decimal comma, quotes around the numbers and
    // a .txt file.
    defaults->set(kit::kSetupExportKey, store::Value(kit::setupExportRecord({1, 2, 1, 1})));
    // Only the numeric fields change: 3.5 becomes "3,5" in quotes, while texts such as the date
    // stay bare. A line without an image ends after the error, with no tab behind it, and the last
    // row has no line end.
    const std::string rows = "Date\tHour\tSpeed\tUnit\tDistance\tDirection\tError\tImage"
                             "\nDec 17, 2026\t9:00:00 AM\t\"3,5\"\tm/s\t\"10,0\"\tRight\t\"0,1\""
                             "\nDec 18, 2026\t10:00:00 AM\t\"12,5\"\tkm/h\t\"10,0\"\tRight\t\"1,2\""
                             "\nDec 18, 2026\t11:00:00 AM\t\"13,5\"\tkm/h\t\"10,0\"\tLeft\t\"1,2\"\tIMG_2.jpg";
    auto* newer = open<ResultsSpeedM>("ResultsSpeedM");
    ASSERT_NE(newer, nullptr);
    newer->shareResults();
    ASSERT_EQ(shares.shared.size(), 1u);
    EXPECT_EQ(shares.shared[0].file.filename(), "Quorvex_results.txt");
    EXPECT_EQ(shares.shared[0].title, "Quorvex Results");
    EXPECT_EQ(contents(shares.shared[0].file), rows);
    newer->popSelf();
    settle();

    auto* older = open<resultsM>("resultsM");
    ASSERT_NE(older, nullptr);
    older->shareResults();
    // The recorder keeps the newer screen's share at index 0, so the older screen's is the second.
    ASSERT_EQ(shares.shared.size(), 2u);
    // en_US writes today's date as 12/18/26: the name stays one file in the temporary folder.
    const std::filesystem::path file = shares.shared[1].file;
    EXPECT_EQ(file.parent_path(), *store::AppPaths::temporaryDir());
    // Only the prefix is fixed here, since the rest of the older screen's name changes with the
    // day; the newer screen uses one constant name.
    EXPECT_EQ(file.filename().string().rfind("Quorvex_", 0), 0u);
    EXPECT_EQ(file.extension(), ".txt");
    EXPECT_EQ(contents(file), rows);
}

TEST_F(ResultsMTest, WithoutALogTheNewerSaysSoAndTheOlderExportsTheHeader) {
    speedLog(*defaults).append(store::Value(3));  // not a text: no log to show or export
    auto* newer = open<ResultsSpeedM>("ResultsSpeedM");
    ASSERT_NE(newer, nullptr);
    // The newer screen stops at the alert and shares nothing, while the older one below still
    // produces a file.
    newer->shareResults();
    ASSERT_NE(alerts.showing(), nullptr);
    EXPECT_EQ(alerts.showing()->title, "No saved log");
    alerts.tap("OK");
    EXPECT_TRUE(shares.shared.empty());
    newer->popSelf();
    settle();

    // The entry that is not a text is removed first, so the older screen meets a truly empty log.
    // With no export format stored the header has the default commas, and no line end follows it.
    clearSpeedLog(*defaults);
    auto* older = open<resultsM>("resultsM");
    ASSERT_NE(older, nullptr);
    older->shareResults();
    ASSERT_EQ(shares.shared.size(), 1u);
    EXPECT_EQ(contents(shares.shared[0].file), "Date,Hour,Speed,Unit,Distance,Direction,Error,Image");
}

// With nothing measured or logged the views say so in a colour that stands out from their dark ground.
TEST_F(ResultsMTest, TheEmptyViewsHintsCanBeRead) {
    clearSpeedLog(*defaults);
    auto* r = open<SpeedLogResults>("ResultsSpeedM", SpeedMResultsHandover{});
    ASSERT_NE(r, nullptr);
    // The hint is not part of the text, which has to be empty, so it can only be checked in the
    // pixels.
    ASSERT_TRUE(r->resultsTextView->toPlainText().isEmpty());
    // Viewports are grabbed rather than the whole views, so frames and scroll bars do not count as
    // bright pixels.
    for (QWidget* view : {r->resultsTextView->viewport(), r->logView->viewport()}) {
        const QImage shot = view->grab().toImage();
        // Starting from the opposite ends lets the first pixel set both values. The darkest grey
        // counts as the ground: at 30, some pixel of the hint has to reach 140.
        int ground = 255, brightest = 0;
        for (int y = 0; y < shot.height(); ++y)
            for (int x = 0; x < shot.width(); ++x) {
                ground = std::min(ground, qGray(shot.pixel(x, y)));
                brightest = std::max(brightest, qGray(shot.pixel(x, y)));
            }
        EXPECT_GE(brightest - ground, 110) << "the hint stands out from the ground it is on";
    }
    grab("results_speed_m_empty.png");
}

TEST_F(ResultsMTest, AFileThatCannotBeWrittenIsSaid) {
    auto* older = open<resultsM>("resultsM");
    ASSERT_NE(older, nullptr);
    // A file where the folder should be: nothing can be written in it.
    const std::filesystem::path blocked = dir / "not-a-folder";
    // The temporary stream closes at the end of the statement, so the file is on disk before the
    // export tries to use its path as a folder.
    std::ofstream(blocked) << "x";
    older->setTemporaryDir(blocked);
    older->shareResults();
    ASSERT_NE(alerts.showing(), nullptr);
    EXPECT_EQ(alerts.showing()->title, "Could not create the file");
    EXPECT_TRUE(shares.shared.empty());
}

TEST_F(ResultsMTest, TheOlderScreenMailsTheLog) {
    storeLog();
    auto* older = open<resultsM>("resultsM");
    ASSERT_NE(older, nullptr);
    ASSERT_FALSE(older->mailBtn.isNull());
    older->sendEmail();
    ASSERT_EQ(mail.drafts.size(), 1u);
    EXPECT_EQ(mail.drafts[0].subject, "From Quorvex");
    EXPECT_EQ(mail.drafts[0].attachment.filename(), "Quorvex.txt");
    // The mail carries the stored lines as they are, with semicolons and a line end after each,
    // without the header or the number format that shareResults applies.
    EXPECT_EQ(contents(mail.drafts[0].attachment),
              kLog[0] + "\n" + kLog[1] + "\n" + kLog[2] + "\n");
    // The same button with no mail program: the alert has to hold the service's own reason
    // somewhere in its message.
    mail.available = false;
    older->sendEmail();
    ASSERT_NE(alerts.showing(), nullptr);
    EXPECT_EQ(alerts.showing()->title, "Can not send mail");
    ASSERT_TRUE(alerts.showing()->message);
    EXPECT_NE(alerts.showing()->message->text.indexOf("No mail program takes mailto links."), -1);
}

TEST_F(ResultsMTest, ClearingTheLogEmptiesTheView) {
    struct Case {
        const char* scene;
        // The confirming button is named differently on the two screens, and the tap is asserted
        // so that a wrong name stops the test.
        const char* confirm;
    } cases[] = {{"ResultsSpeedM", "Delete"}, {"resultsM", "OK"}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.scene);
        // Filled again for each screen, since the pass before has emptied it.
        storeLog();
        SpeedLogResults* r = open<SpeedLogResults>(c.scene);
        ASSERT_NE(r, nullptr);
        r->clearResults();
        ASSERT_TRUE(alerts.tap(c.confirm));
        settle();
        // An emptied log still loads, as a list without entries, and the open view has to follow
        // without being reopened.
        EXPECT_TRUE(loadSpeedLog(*defaults)->empty());
        EXPECT_EQ(r->logView->toPlainText(), "");
        r->popSelf();
        settle();
    }
}

TEST_F(ResultsMTest, ATrackWithoutPointsDrawsNoLine) {
    SpeedMResultsHandover empty;
    empty.resultsText = "Speed \t0 m/s";
    auto* r = open<ResultsSpeedM>("ResultsSpeedM", empty);
    ASSERT_NE(r, nullptr);
    const QImage graph = r->speedGraph->pixmap().toImage();
    bool drawn = false;
    // Any pixel that is not fully transparent counts as drawn, and the loops stop at the first
    // one. A pixmap without a size passes as well, because no pixel is visited.
    for (int y = 0; y < graph.height() && !drawn; ++y)
        for (int x = 0; x < graph.width() && !drawn; ++x) drawn = qAlpha(graph.pixel(x, y)) != 0;
    EXPECT_FALSE(drawn);
}

}  // namespace
}  // namespace meters
