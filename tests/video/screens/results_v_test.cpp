/*
 * Checks the results screen: its two graphs, its text and the tracking file it exports.
 * measurement() builds a synthetic track, and open() hands it over through the analysis screen's
 * own transition, as the program does. The stored distance gives the scale and unit, and the
 * export record the file's format, so a test sets them before the action that reads them. Shares
 * and alerts are caught by the fixture and inspected afterwards.
 */
#include <QLabel>
#include <QTextEdit>
#include <cmath>
#include <fstream>
#include <sstream>

#include "kit/dist_dict.h"
#include "platform/store/app_paths.h"
#include "platform/ui/controls/segmented_control.h"
#include "support/test_env.h"
#include "video/screens/results_v.h"
#include "kit/setup_export.h"
#include "video/video_records.h"
#include "video_screen_fixture.h"

namespace video {
namespace {

// About 60 entries of a ball thrown to the right and slowing a little, with a few frames where
// nothing was found.
ResultsVHandover measurement() {
    ResultsVHandover h;
    for (int i = 0; i < 60; ++i) {
        const double t = i / 120.0;
        h.timeArray.push_back(t);
        // Four of the 60 entries are empty, one pair of them in a row, which leaves the 56 tracked
        // points the text must report.
        if (i == 7 || i == 31 || i == 32 || i == 50) {
            h.blobArray.push_back(blobMissingEntry(t, 300, 200));
            continue;
        }
        const double x = 150 + 1900 * t - 300 * t * t + 3 * std::sin(i * 1.3);
        const double y = 420 - 250 * t + 200 * t * t + 2 * std::cos(i * 0.7);
        h.blobArray.push_back(blobFoundEntry(x, y, t, 40));
    }
    const double T = 59 / 120.0;
    h.resultDict = {.speed = 42.5f, .speedUnit = " km/h", .distCorr = 0.0062f, .acc = -0.31f,
                    .speedChange = -0.142f, .confidence = 0.87f, .lastTime = T, .alpha0 = 7.9, .alpha1 = -3.2,
                    .speedSlope = -600.0 * 0.9, .speedLevel = 1950.0};
    return h;
}

class ResultsVTest : public videotest::VideoScreenTest {
protected:
    resultsV* open(const ResultsVHandover& h = measurement()) {
        auto* analysis = registry.instantiate("analyzeSpeedV", MovieHandover{});
        push(analysis);
        // The cast gives nullptr when the transition leads to some other screen. The analysis
        // stays beneath the results, hence the depth of 2 once they are closed.
        auto* screen = dynamic_cast<resultsV*>(analysis->performTransition("showResultsV", h));
        settle();
        return screen;
    }
    const ui::Alert* lastAlert() const {
        return alerts.presented().empty() ? nullptr : &alerts.presented().back().alert;
    }
    // Cuts out one line of the shared text. If it is the last line, find() returns npos and
    // substr() stops at the end; if the label is missing, substr() throws and the test fails.
    static std::string pathLine(const resultsV* r) {
        const std::string& t = r->shareText();
        const size_t at = t.find("Tracked path");
        return t.substr(at, t.find('\n', at) - at);
    }
};

TEST_F(ResultsVTest, BothGraphsAsTheyLook) {
    defaults->set(kit::kDistDictKey, store::Value(kit::distDictNumber(12, 0, 0)));
    resultsV* r = open();
    ASSERT_NE(r, nullptr);
    EXPECT_FALSE(navigator()->isNavigationBarHidden());
    ASSERT_EQ(r->graphBtn->selectedSegmentIndex(), 0);
    EXPECT_TRUE(r->graph().drawn);
    EXPECT_TRUE(r->graph().line.empty()) << "the distance graph has no line";
    EXPECT_FALSE(r->speedGraph->pixmap().isNull());
    EXPECT_TRUE(r->resultsText->toPlainText().contains("Tracked points \t56"));
    // Copied before the switch, because the path line in the text changes with the selected graph.
    const std::string distancePath = pathLine(r);
    grab("results_v_distance.png");

    r->graphBtn->setSelectedSegmentIndex(1);
    emit r->graphBtn->valueChanged(1);
    settle();
    EXPECT_FALSE(r->graph().line.empty());
    EXPECT_GT(r->graph().markers.size(), 40u);
    EXPECT_NE(pathLine(r), distancePath);
    EXPECT_EQ(r->resultsText->toPlainText().toStdString(), r->shareText());
    grab("results_v_speed.png");

    r->closeVC();
    settle();
    EXPECT_EQ(navigator()->depth(), 2) << "back to the analysis";
}

TEST_F(ResultsVTest, ExportSharesTheSameFileEachTime) {
    defaults->set(kit::kDistDictKey, store::Value(kit::distDictNumber(30, 0, 1)));
    defaults->set(kCurrFovKey, store::Value(1.0f));
    // The four indices are decimal mark, separator, enclosure and extension: here a decimal comma,
    // semicolons, no change to the enclosure's first choice, and .txt.
    defaults->set(kit::kSetupExportKey, store::Value(kit::setupExportRecord({1, 1, 0, 1})));
    resultsV* r = open();
    const std::string text = r->shareText();
    r->exportResults();
    r->exportResults();
    ASSERT_EQ(shares.shared.size(), 2u);
    EXPECT_EQ(shares.shared[0].title, "Quorvex Results");
    const auto file = testenv::root() / "documents" / "Quorvex" / "Quorvex_tracking.txt";
    EXPECT_EQ(shares.shared[1].file, file);
    const std::string exported = testenv::readFile(file);
    EXPECT_EQ(r->shareText(), text);
    EXPECT_TRUE(exported.find("\n\nTime(s);x(ft);y(ft);Dist(ft)\n0,000;") != std::string::npos) << exported;
    // Entry 7 lies at 7 / 120 = 0.058 s. Its row is kept with x, y and distance left empty, so the
    // times stay complete.
    EXPECT_TRUE(exported.find("\n0,058;;;") != std::string::npos) << "the entry with nothing found";
    // Two spaces follow the number, as the unit string " km/h" brings one of its own.
    EXPECT_TRUE(exported.starts_with("Mid point speed ;42,5  km/h\n"));
    r->exportResults();
    // Equal contents after another export show that the file is replaced, not appended to.
    EXPECT_EQ(testenv::readFile(file), exported);
}

TEST_F(ResultsVTest, ExportFailuresSayWhatWentWrong) {
    resultsV* r = open();
    r->exportResults();
    ASSERT_NE(lastAlert(), nullptr);
    EXPECT_EQ(lastAlert()->title, "No distance set");
    EXPECT_EQ(lastAlert()->message->text, "Set the distance or measure the object size in SETUP");

    defaults->set(kit::kDistDictKey, store::Value(kit::distDictNumber(12, 0, 0)));
    const auto dir = testenv::freshDir("blocked-tracking-export");
    // A directory that is not empty takes the export's file name, so no file can be opened there.
    // The name ends in .csv because no export settings are stored.
    std::filesystem::create_directories(dir / "Quorvex_tracking.csv" / "inside");
    r->setExportFolder(dir);
    r->exportResults();
    EXPECT_EQ(lastAlert()->title, "Could not create the file");
    EXPECT_TRUE(shares.shared.empty());
}

TEST_F(ResultsVTest, TooShortATrackDrawsNothing) {
    ResultsVHandover h = measurement();
    h.blobArray.resize(1);
    resultsV* r = open(h);
    EXPECT_FALSE(r->graph().drawn);
    EXPECT_TRUE(r->speedGraph->pixmap().isNull());
    // A single entry has no step to add up, so the path is zero.
    EXPECT_EQ(pathLine(r), "Tracked path \t0.0 m");
}

}  // namespace
}  // namespace video
