/*
 * These tests open the live results screen on a stored log and a handed-over measurement, then
 * check its graph, its texts, the exported file and the alerts. The stored defaults, the recorded
 * shares and the recorded alerts come from the fixture and link the steps of a test. The log has
 * to be stored before the screen is opened, because the screen works on the entries it loaded. A
 * change of the stored log shows in the view after the screen is opened again.
 */
#include <QLabel>
#include <QPlainTextEdit>
#include <QTextEdit>
#include <cmath>
#include <fstream>
#include <sstream>

#include "live/live_log.h"
#include "live/live_log_reader.h"
#include "platform/store/entry_log.h"
#include "kit/setup_csv_record.h"
#include "live/screens/live_results.h"
#include "live/screens/setup_csv.h"
#include "platform/store/app_paths.h"
#include "platform/text/locale.h"
#include "platform/ui/controls/segmented_control.h"
#include "screen_fixture.h"
#include "support/test_env.h"

namespace live {
namespace {

// Speed and tracking are text, as an entry holds them. There is no distance key, which is why the
// Distance column is empty in the exports below.
store::Value logEntry(const char* day, const char* hour, const char* speed, const char* tracking) {
    return store::Dictionary{{"day", day}, {"hour", hour}, {"speed", speed}, {"speedUnit", "km/h"},
                             {"image", ""}, {"tracking", tracking}};
}

class LiveResultsTest : public livetest::ScreenTest {
protected:
    // Without an argument the screen gets an empty measurement. The result is null if the
    // transition led to another kind of screen.
    LiveResults* open(LiveResults::Handover h = {}) {
        auto* screen = dynamic_cast<LiveResults*>(root()->performTransition("showLiveResults", h));
        settle();
        return screen;
    }
    // Takes the array by value because the entries are moved out of it; their order is the order
    // in the log.
    void storeLog(store::Array entries) {
        for (store::Value& entry : entries) liveLog(*defaults).append(std::move(entry));
    }
    bool logStored() { return !liveLog(*defaults).entries().empty(); }
    // The latest alert presented, whether or not it is still showing, or null if there was none.
    const ui::Alert* lastAlert() const {
        return alerts.presented().empty() ? nullptr : &alerts.presented().back().alert;
    }
};

TEST_F(LiveResultsTest, GraphAndLogAsTheyLook) {
    // The bare number 7 is no dictionary: four values go in and three entries are expected back.
    // The entry stored last is expected first in the view.
    storeLog({logEntry("Dec 15, 2026", "10:00:00 AM", "48.2", "0.3"), store::Value(7),
              logEntry("Dec 16, 2026", "10:30:00 AM", "12.5", "0.1 / 0.80"),
              logEntry("Dec 17, 2026", "11:00:00 AM", "50.4", "0.1")});
    LiveResults* r = open(livetest::sampleMeasurement());
    ASSERT_NE(r, nullptr);
    EXPECT_TRUE(r->drawGraph());
    ASSERT_FALSE(r->speedGraph->pixmap().isNull());
    EXPECT_EQ(r->logArray().size(), 3u) << "the damaged entry costs only itself";
    EXPECT_TRUE(r->logView->toPlainText().startsWith("Dec 17,  11:00:00 AM  50.4 km/h\n"));
    EXPECT_TRUE(r->resultsTextView->toPlainText().startsWith("Speed \t50.4 km/h"));

    // The fitted line starts at the left edge at the height of the first fitted position.
    const QImage graph = r->speedGraph->pixmap().toImage();
    const double h = 3, L = r->speedGraph->width() - 2 * h;
    // The plot is a square of side L inset by h, and y counts from the top. With a width of 306, L
    // is 300 and the line starts at 300 * 0.92 + 3 = 279, then scaled by the pixel ratio.
    const int y = static_cast<int>(std::lround((L * (1 - 0.08) + h) * graph.devicePixelRatio()));
    EXPECT_GT(qAlpha(graph.pixel(1, y)), 0);
    // The same column near the top must be transparent, otherwise a filled background would
    // satisfy the check above.
    EXPECT_EQ(qAlpha(graph.pixel(1, 5)), 0);
    // The axes' values: the tracked time in the bottom right corner, where no point lies.
    const double dpr = graph.devicePixelRatio();
    // Counts the pixels that are not fully transparent, since the exact shape of the digits
    // depends on the font.
    int drawn = 0;
    for (int py = int((L - 12) * dpr); py < int((L + h) * dpr); ++py)
        for (int px = int((L - 60) * dpr); px < int((L + h) * dpr); ++px) drawn += qAlpha(graph.pixel(px, py)) > 0;
    EXPECT_GT(drawn, 20) << "the time axis's value";
    grab("live_results.png");
}

TEST_F(LiveResultsTest, FewerThanFourPointsDrawNoGraph) {
    auto h = livetest::sampleMeasurement();
    // One point below the limit. drawGraph still reports true, so its result does not tell whether
    // a graph was drawn.
    h.resultsArray.resize(3);
    LiveResults* r = open(h);
    EXPECT_TRUE(r->drawGraph());
    EXPECT_TRUE(r->speedGraph->pixmap().isNull());
    EXPECT_FALSE(r->resultsTextView->toPlainText().isEmpty());
}

// The export is kept where the user keeps documents, not in the temporary folder that is emptied
// at logout.
TEST_F(LiveResultsTest, ExportsInTheLocaleFormatIntoTheDocumentsFolder) {
    // The German format brings the semicolon between fields and the decimal comma. The log keeps
    // 12.5, and the export turns it into 12,5.
    text::setCurrentLocale("de_DE");
    storeLog({logEntry("17.12.2026", "10:15:30", "12.5", "0.4 / 0.70")});
    LiveResults* r = open();
    r->shareResults();
    ASSERT_EQ(shares.shared.size(), 1u);
    const auto file = shares.shared[0].file;
    EXPECT_EQ(shares.shared[0].title, "Quorvex Results");
    EXPECT_EQ(file, testenv::root() / "documents" / "Quorvex" / "Quorvex_results.csv");
    EXPECT_EQ(testenv::readFile(file),
              "Date;Hour;Speed;Unit;Distance;Image;Tracking\n17.12.2026;10:15:30;12,5;km/h;;;0,4 / 0,70\n");
}

TEST_F(LiveResultsTest, ExportsWithTheStoredFormat) {
    storeLog({logEntry("Dec 17, 2026", "10:15:30, AM", "12,5", "0.4")});
    // A stored record wins over the locale. The enclosure goes around speed and tracking but not
    // around the date, although that has a comma. The comma in the hour becomes a space, which
    // leaves two before AM.
    defaults->set(kit::kSetupCSVKey, store::Value(store::Dictionary{
                                    {"decimal", "."}, {"separator", "\t"}, {"enclosure", "\""}, {"extension", ".txt"}}));
    open()->shareResults();
    ASSERT_EQ(shares.shared.size(), 1u);
    EXPECT_EQ(shares.shared[0].file.filename(), "Quorvex_results.txt");
    EXPECT_EQ(testenv::readFile(shares.shared[0].file),
              "Date\tHour\tSpeed\tUnit\tDistance\tImage\tTracking\n"
              "Dec 17, 2026\t10:15:30  AM\t\"12,5\"\tkm/h\t\t\t\"0.4\"\n");

    // A stored extension that is a path leads nowhere else.
    defaults->set(kit::kSetupCSVKey, store::Value(store::Dictionary{{"extension", "/../../../tmp/elsewhere"}}));
    open()->shareResults();
    ASSERT_EQ(shares.shared.size(), 2u);
    EXPECT_EQ(shares.shared[1].file, store::AppPaths::exportsDir() / "Quorvex_results.csv");
}

TEST_F(LiveResultsTest, FailuresSayWhatWentWrong) {
    LiveResults* r = open();
    r->shareResults();
    ASSERT_NE(lastAlert(), nullptr);
    EXPECT_EQ(lastAlert()->title, "No saved log");

    // Opened again after storing, so that this entry is among the loaded ones and the export gets
    // as far as writing.
    storeLog({logEntry("d", "h", "1", "1")});
    r = open();
    // A file where the folder should be, then a folder where the file should go: the write fails
    // and says where.
    const auto dir = testenv::freshDir("blocked-export");
    std::ofstream(dir / "Quorvex") << "a file";
    r->setExportFolder(dir / "Quorvex");
    r->shareResults();
    EXPECT_EQ(lastAlert()->title, "Could not create the file");
    EXPECT_TRUE(lastAlert()->message->text.contains(QString::fromStdString((dir / "Quorvex").string())));
    // A folder that is not empty now has the name of the export file, so the folder is fine and
    // the file itself cannot be created.
    std::filesystem::create_directories(dir / "Quorvex_results.csv" / "inside");
    r->setExportFolder(dir);
    r->shareResults();
    EXPECT_EQ(lastAlert()->title, "Could not create the file");
    EXPECT_TRUE(lastAlert()->message->text.contains(" url: file://"));
    EXPECT_TRUE(shares.shared.empty());
}

TEST_F(LiveResultsTest, DeleteRemovesTheStoredLogOnly) {
    storeLog({logEntry("Dec 17, 2026", "h", "1", "1")});
    LiveResults* r = open();
    // Asks first. Cancel leaves the stored log alone, and the entries go when Delete is tapped.
    r->clearResults();
    ASSERT_NE(alerts.showing(), nullptr);
    EXPECT_EQ(alerts.showing()->title, "Delete Log");
    ASSERT_TRUE(alerts.tap("Cancel"));
    EXPECT_TRUE(logStored());
    r->clearResults();
    ASSERT_TRUE(alerts.tap("Delete"));
    EXPECT_FALSE(logStored());
    // The open screen keeps the entries it loaded and can still export them; the next one opened
    // finds the log empty.
    EXPECT_FALSE(r->logView->toPlainText().isEmpty());
    r->shareResults();
    EXPECT_EQ(shares.shared.size(), 1u) << "the loaded entries still export";
    EXPECT_TRUE(open()->logView->toPlainText().isEmpty());
}

TEST_F(LiveResultsTest, ExportFormatScreen) {
    // The separator | is not among the choices, so its control falls back to the first segment,
    // while the other three values are found at index 1.
    defaults->set(kit::kSetupCSVKey, store::Value(store::Dictionary{
                                    {"decimal", ","}, {"separator", "|"}, {"enclosure", "\""}, {"extension", ".txt"}}));
    LiveResults* r = open();
    r->showFormat();
    settle();
    auto* f = top<SetupCSV>();
    ASSERT_NE(f, nullptr);
    EXPECT_EQ(f->decimalBtn->selectedSegmentIndex(), 1);
    EXPECT_EQ(f->separatorBtn->selectedSegmentIndex(), 0) << "not in the table";
    EXPECT_EQ(f->encloseBtn->selectedSegmentIndex(), 1);
    EXPECT_EQ(f->extensionBtn->selectedSegmentIndex(), 1);
    f->separatorBtn->setSelectedSegmentIndex(2);
    // Going back is what stores the record. Segment 2 of the separator is the tab, and the other
    // three parts come back unchanged.
    f->goBack();
    settle();
    EXPECT_EQ(top<LiveResults>(), r);
    EXPECT_EQ(kit::readSetupCSV(defaults->object(kit::kSetupCSVKey), false), (kit::CsvFormat{",", "\t", "\"", ".txt"}));
    EXPECT_EQ(defaults->dictionary(kit::kSetupCSVKey)->size(), 4u);

    // Without a record the controls show what the export would use.
    defaults->remove(kit::kSetupCSVKey);
    // Swedish writes a decimal comma, so index 1 is expected, as for the stored comma above.
    text::setCurrentLocale("sv_SE");
    r->showFormat();
    settle();
    f = top<SetupCSV>();
    EXPECT_EQ(f->decimalBtn->selectedSegmentIndex(), 1);
    EXPECT_EQ(f->separatorBtn->selectedSegmentIndex(), 1);
}

}  // namespace
}  // namespace live
