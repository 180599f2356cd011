// The speed fit, the result text, and what a finish does on the screen.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <limits>

#include "live/speed_finisher.h"
#include "live/speed_fit.h"
#include "platform/dispatch/manual_main_queue.h"

namespace {

using namespace live;

std::string english(int decimals, double value) {
    char buf[64];
    std::snprintf(buf, sizeof buf, "%.*f", decimals, value);
    return buf;
}

// Object-mode points whose frame positions are `positions` at `times` (box 1/12 of a full-width crop).
FinishedTrack track(const std::vector<double>& times, const std::vector<double>& positions,
                    trackingMode mode = trackingMode::object, bool fromRight = false,
                    const std::vector<float>& confs = {}) {
    FinishedTrack t;
    t.mode = mode;
    t.fromRight = fromRight;
    for (size_t i = 0; i < times.size(); ++i) {
        TrackPoint p;
        p.time = times[i];
        p.crop = {0, 0.15, 1, 0.7};
        p.box = {positions[i] - 0.05, 0.2, 0.1, 0.2};
        p.conf = confs.empty() ? 0 : confs[i % confs.size()];
        t.points.push_back(p);
    }
    return t;
}

SpeedInput input(const FinishedTrack& t, double distance = 10) {
    SpeedInput in;
    in.track = &t;
    in.distance = distance;
    in.camFov = 1.4;
    in.newDevice = true;
    in.setUp.speedUnit = "km/h";
    in.setUp.unitCorr = 3.6;
    return in;
}

const std::vector<double> kTimes = {0, 0.1, 0.2, 0.3, 0.4};

TEST(SpeedFitTest, FitsTheLineAndWritesTheResult) {
    FinishedTrack t = track(kTimes, {0.1, 0.2, 0.3, 0.4, 0.5});
    auto r = computeSpeed(input(t), english);
    ASSERT_TRUE(r);
    EXPECT_NEAR(r->regression.slope, 1, 1e-12);
    EXPECT_NEAR(r->regression.yCross, 0.1, 1e-12);
    EXPECT_NEAR(r->regression.error, 0, 1e-12);
    EXPECT_NEAR(r->speed, 50.4, 1e-9);
    EXPECT_EQ(r->resultsText,
              "Speed \t50.4 km/h\nTime \t0.400 s\nPoints \t5\nTracking \t0.0\nFrame rate \t10.0/30 fps");

    // The same run from the right: mirrored positions, the same speed.
    FinishedTrack back = track(kTimes, {0.9, 0.8, 0.7, 0.6, 0.5}, trackingMode::object, true);
    auto rb = computeSpeed(input(back), english);
    ASSERT_TRUE(rb);
    EXPECT_NEAR(rb->resultsArray[0].pos, 0.1, 1e-12);
    EXPECT_NEAR(rb->resultsArray[4].pos, 0.5, 1e-12);
    EXPECT_NEAR(rb->speed, 50.4, 1e-9);

    // The right distance counts for objects from the right only, and only when set.
    SpeedInput withRight = input(back);
    withRight.distanceR = 12;
    EXPECT_NEAR(computeSpeed(withRight, english)->speed, 50.4 * 1.2, 1e-9);
    SpeedInput leftWithRight = input(t);
    leftWithRight.distanceR = 12;
    EXPECT_NEAR(computeSpeed(leftWithRight, english)->speed, 50.4, 1e-9);
}

// Object mode measures a narrower picture spread over the frame's width: the track's widths are the
// picture's, the camera's view is over the frame's width, and what is shown is in the frame's widths.
TEST(SpeedFitTest, ATrackInANarrowerPictureIsMeasuredInItsWidths) {
    struct Case {
        const char* name;
        kit::PictureSpan picture;
        bool fromRight;
    } cases[] = {
        {"16:9", {0, 1}, false},
        {"4:3 from the left", {0.125, 0.875}, false},
        {"4:3 from the right", {0.125, 0.875}, true},
        {"upright from the left", {438.0 / 1280, 842.0 / 1280}, false},
        {"upright from the right", {438.0 / 1280, 842.0 / 1280}, true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // Half a picture width a second from a tenth of the picture in from the entry edge.
        std::vector<double> across;
        for (double t : kTimes) across.push_back(c.fromRight ? 0.9 - 0.5 * t : 0.1 + 0.5 * t);
        FinishedTrack t = track(kTimes, across, trackingMode::object, c.fromRight);
        t.picture = c.picture;
        const auto r = computeSpeed(input(t), english);
        ASSERT_TRUE(r);
        EXPECT_EQ(r->refusal, Refusal::none);
        const double w = c.picture.width();
        EXPECT_NEAR(r->speed, 10 * 1.4 * 3.6 * 0.5 * w, 1e-9);
        // Frame widths from the entry edge, points and line alike.
        ASSERT_EQ(r->resultsArray.size(), kTimes.size());
        for (size_t i = 0; i < kTimes.size(); ++i) {
            const double frame = c.picture.frameX(across[i]);
            EXPECT_NEAR(r->resultsArray[i].pos, c.fromRight ? 1 - frame : frame, 1e-12) << "point " << i;
        }
        EXPECT_NEAR(r->regression.slope, 0.5 * w, 1e-12);
        const double entry = c.picture.frameX(0.1);
        EXPECT_NEAR(r->regression.yCross, c.fromRight ? 1 - c.picture.frameX(0.9) : entry, 1e-12);
    }
}

TEST(SpeedFitTest, DecimalsShrinkAsTheSpeedGrows) {
    const std::pair<double, int> cases[] = {{9.999, 2}, {10, 1}, {99.9, 1}, {100, 0}, {0.5, 3}, {-3, 3}};
    for (auto [speed, decimals] : cases) EXPECT_EQ(speedDecimals(speed), decimals) << speed;
}

TEST(SpeedFitTest, TrackThatGivesNoSpeed) {
    FinishedTrack four = track({0, 0.1, 0.2, 0.3}, {0.1, 0.2, 0.3, 0.4});
    EXPECT_FALSE(computeSpeed(input(four), english));
    // Five points at one time: no line through them, never a NaN speed.
    FinishedTrack sameTime = track({0.2, 0.2, 0.2, 0.2, 0.2}, {0.1, 0.2, 0.3, 0.4, 0.5});
    EXPECT_FALSE(computeSpeed(input(sameTime), english));
    FinishedTrack notFinite = track(kTimes, {0.1, 0.2, std::nan(""), 0.4, 0.5});
    EXPECT_FALSE(computeSpeed(input(notFinite), english));
}

// Whether a fitted track gives a speed to show: only when it moves on like one object crossing,
// steadily enough for the fit to pin its speed down.
TEST(SpeedFitTest, RefusesTracksThatDoNotMoveLikeOneCrossing) {
    const std::vector<double> times = {0, 0.1, 0.2, 0.3, 0.4, 0.5, 0.6, 0.7};
    struct Case {
        const char* name;
        std::vector<double> positions;
        double distance;
        Refusal refusal;
    } cases[] = {
        {"steady crossing", {0.10, 0.20, 0.30, 0.40, 0.50, 0.60, 0.70, 0.80}, 10, Refusal::none},
        {"in the detector's column steps", {0.109, 0.203, 0.297, 0.391, 0.516, 0.609, 0.703, 0.797}, 10, Refusal::none},
        {"the wrong way", {0.80, 0.70, 0.60, 0.50, 0.40, 0.30, 0.20, 0.10}, 10, Refusal::noSpeed},
        {"a spot that stays, then a jump", {0.14, 0.14, 0.14, 0.14, 0.14, 0.60, 0.70, 0.80}, 10, Refusal::scattered},
        {"standing still", {0.14, 0.15, 0.14, 0.14, 0.15, 0.14, 0.15, 0.15}, 10, Refusal::scattered},
        {"two things", {0.10, 0.60, 0.20, 0.70, 0.30, 0.80, 0.40, 0.90}, 10, Refusal::scattered},
    };
    for (const auto& c : cases) {
        FinishedTrack t = track(times, c.positions);
        auto r = computeSpeed(input(t, c.distance), english);
        ASSERT_TRUE(r) << c.name;
        EXPECT_EQ(r->refusal, c.refusal) << c.name << ", uncertainty " << r->uncertainty;
    }
}

// A column a frame on the detector's columns: a step of none now and then is the rounding of a
// speed a little under a column a frame; a point a column ahead of its neighbours (a step of two,
// then none) shows an edge found a column off, and the track's ends may be as far out.
TEST(SpeedFitTest, FastTrackWithAPointAColumnOffDoesNotLineUp) {
    struct Case {
        const char* name;
        int stallAt, aheadAt;  // -1: none
        Refusal refusal;
    } cases[] = {
        {"whole steps", -1, -1, Refusal::none},
        {"one frame without a step", 12, -1, Refusal::none},
        {"one point a column ahead", -1, 12, Refusal::scattered},
    };
    for (const auto& c : cases) {
        std::vector<double> times, positions;
        for (int i = 0; i < 25; ++i) {
            const int column = 4 + i - (c.stallAt >= 0 && i >= c.stallAt) + (i == c.aheadAt);
            times.push_back(i / 30.0);
            positions.push_back((column + 0.5) * kColumn);
        }
        for (bool fromRight : {false, true}) {
            if (fromRight)
                for (double& p : positions) p = 1 - p;
            FinishedTrack t = track(times, positions, trackingMode::object, fromRight);
            auto r = computeSpeed(input(t), english);
            ASSERT_TRUE(r) << c.name;
            EXPECT_EQ(r->refusal, c.refusal) << c.name << (fromRight ? ", from the right" : "");
        }
    }
}

// A fast track is measured from where inside its columns the detector placed the object's edge. Its
// columns still judge it, unless those edges lie on their line: then a column found early, or the
// columns' rounding at the ends of a few points, is not its error. A slow one is measured from its
// columns.
TEST(SpeedFitTest, FastTrackIsMeasuredFromItsEdgesInsideTheColumns) {
    struct Case {
        const char* name;
        double columnsAFrame;
        int points;         // 0: as many as cross 22 columns
        int aheadAt;        // a point whose column is one ahead of the edge's (-1: none)
        double edgeNoise;   // columns, alternating in sign, added to the placed edges
        Refusal refusal;
        bool fromTheEdges;  // the speed is that of the edges, else that of the columns
    } cases[] = {
        {"two and a quarter columns a frame", 2.25, 0, -1, 0, Refusal::none, true},
        {"under a column a frame", 0.9, 0, -1, 0, Refusal::none, true},
        {"a fifth of a column a frame", 0.2, 0, -1, 0.4, Refusal::none, false},
        {"nine points over 18 columns, edges in line", 2.25, 9, -1, 0.05, Refusal::none, true},
        {"nine points over 18 columns, edges off their line", 2.25, 9, -1, 0.25, Refusal::tooFast, true},
        {"a column found early, edges in line", 0.9, 0, 12, 0, Refusal::none, true},
        {"a column found early, edges off their line", 0.9, 0, 12, 0.2, Refusal::scattered, true},
    };
    for (const auto& c : cases)
        for (bool fromRight : {false, true}) {
            SCOPED_TRACE(std::string(c.name) + (fromRight ? ", from the right" : ""));
            const int n = c.points ? c.points : std::min(60, static_cast<int>(22 / c.columnsAFrame) + 2);
            std::vector<double> times, columns, edges;
            std::vector<ResultsPoint> onColumns, onEdges;
            for (int i = 0; i < n; ++i) {
                const double edge = 5.3 + c.columnsAFrame * i + (i % 2 ? c.edgeNoise : -c.edgeNoise);
                const int column = static_cast<int>(std::floor(5.3 + c.columnsAFrame * i)) + (i == c.aheadAt);
                times.push_back(i / 30.0);
                columns.push_back((column + 0.5) * kColumn);
                edges.push_back(edge * kColumn);
                onColumns.push_back({times.back(), columns.back()});
                onEdges.push_back({times.back(), edges.back()});
            }
            std::vector<double> positions = columns;
            if (fromRight)
                for (double& p : positions) p = 1 - p;
            FinishedTrack t = track(times, positions, trackingMode::object, fromRight);
            for (int i = 0; i < n; ++i) t.points[i].edgeShift = (fromRight ? -1 : 1) * (edges[i] - columns[i]);
            auto r = computeSpeed(input(t), english);
            ASSERT_TRUE(r);
            EXPECT_EQ(r->refusal, c.refusal);
            const double edgesSpeed = 10 * 1.4 * 3.6 * fitRange(onEdges, 0, n).slope;
            const double columnsSpeed = 10 * 1.4 * 3.6 * fitRange(onColumns, 0, n).slope;
            EXPECT_NEAR(r->speed, c.fromTheEdges ? edgesSpeed : columnsSpeed, 1e-6 * edgesSpeed);
            // The results page shows the points the speed was measured from.
            EXPECT_NEAR(r->resultsArray[n / 2].pos, c.fromTheEdges ? edges[n / 2] : columns[n / 2], 1e-9);
        }
}

// Ten points of a small object crossing at 1.83 columns a frame, a frame without a hit among them: its
// columns bend (two columns a frame after the gap, less before it), and the edge placed after the
// gap lies a third of a column behind the others' line. The edges still show a steady crossing,
// unless they all scatter that much.
TEST(SpeedFitTest, FastTrackWhoseEdgesLineUpButOneIsJudgedByItsEdges) {
    const std::vector<int> frames = {0, 3, 4, 5, 6, 8, 9, 10, 11, 12};
    const std::vector<double> columns = {3.5, 8.5, 10.5, 12.5, 14.5, 17.5, 19.5, 21.5, 23.5, 25.5};
    const std::vector<double> edges = {3.55, 8.87, 10.88, 12.78, 14.57, 17.81, 19.88, 21.88, 23.79, 25.61};
    struct Case {
        const char* name;
        double scatter;  // columns, alternating in sign, added to the placed edges
        Refusal refusal;
    } cases[] = {
        {"edges as placed", 0, Refusal::none},
        {"edges a quarter of a column off by turns", 0.25, Refusal::scattered},
    };
    for (const auto& c : cases)
        for (bool fromRight : {false, true}) {
            SCOPED_TRACE(std::string(c.name) + (fromRight ? ", from the right" : ""));
            std::vector<double> times, positions;
            std::vector<ResultsPoint> onEdges;
            for (size_t i = 0; i < frames.size(); ++i) {
                times.push_back(frames[i] / 30.0);
                positions.push_back(fromRight ? 1 - columns[i] * kColumn : columns[i] * kColumn);
                onEdges.push_back({times.back(), (edges[i] + (i % 2 ? c.scatter : -c.scatter)) * kColumn});
            }
            FinishedTrack t = track(times, positions, trackingMode::object, fromRight);
            for (size_t i = 0; i < frames.size(); ++i)
                t.points[i].edgeShift = (fromRight ? -1 : 1) * (onEdges[i].pos - columns[i] * kColumn);
            auto r = computeSpeed(input(t), english);
            ASSERT_TRUE(r);
            EXPECT_EQ(r->refusal, c.refusal);
            EXPECT_NEAR(r->speed, 10 * 1.4 * 3.6 * fitRange(onEdges, 0, 10).slope, 1e-6 * r->speed);
        }
}

TEST(SpeedFitTest, NoSpeedWithoutAUsableDistance) {
    FinishedTrack t = track(kTimes, {0.1, 0.2, 0.3, 0.4, 0.5});
    for (double distance : {0.0, -5.0, std::nan(""), std::numeric_limits<double>::infinity(), 10000.5, 1e6})
        EXPECT_FALSE(computeSpeed(input(t, distance), english)) << distance;
    EXPECT_NEAR(computeSpeed(input(t, 10000), english)->speed, 50400, 1e-6);

    // An object from the right is measured at the right distance when there is one.
    FinishedTrack fromRight = track(kTimes, {0.9, 0.8, 0.7, 0.6, 0.5}, trackingMode::object, true);
    SpeedInput in = input(fromRight, 0);
    in.distanceR = 10;
    EXPECT_NEAR(computeSpeed(in, english)->speed, 50.4, 1e-9);
    in.distanceR = 0;
    EXPECT_FALSE(computeSpeed(in, english));
}

TEST(SpeedFitTest, CarModeDropsASlowStartWhenThatFitsBetter) {
    // Twelve points: a slow start for three points, then a steady 0.1 per 0.1 s.
    std::vector<double> times, pos;
    for (int i = 0; i < 12; ++i) {
        times.push_back(0.1 * i);
        pos.push_back(i < 3 ? 0.1 + 0.01 * i : 0.12 + 0.1 * (i - 2));
    }
    FinishedTrack car = track(times, pos, trackingMode::car, false, {0.8f, 0.6f});
    auto r = computeSpeed(input(car), english);
    ASSERT_TRUE(r);
    EXPECT_EQ(r->iKnee, 2);
    EXPECT_NEAR(r->regression.slope, 1.0, 1e-9);
    EXPECT_NE(r->resultsText.find("Points \t10\n"), std::string::npos) << r->resultsText;
    EXPECT_NE(r->resultsText.find("Time \t0.900 s"), std::string::npos) << r->resultsText;
    EXPECT_NE(r->resultsText.find("Tracking \t0.0 / 0.70\n"), std::string::npos) << r->resultsText;

    // Object mode looks for no knee, but leaves out the start that lies off the line of the rest
    // (the detector had not found the object's edge yet): the same points.
    FinishedTrack object = track(times, pos);
    EXPECT_EQ(computeSpeed(input(object), english)->iKnee, 2);
    EXPECT_NEAR(computeSpeed(input(object), english)->regression.slope, 1.0, 1e-9);

    // Car mode with 8 points: no search either.
    FinishedTrack eight = track({times.begin(), times.begin() + 8}, {pos.begin(), pos.begin() + 8}, trackingMode::car);
    EXPECT_EQ(computeSpeed(input(eight), english)->iKnee, 0);
}

TEST(SpeedFitTest, CarModeKeepsTheFirstFitWhenTheKneeIsOutOfBoundsOrNoBetter) {
    // Nine points: the search covers points 1 to 3 (9 / 2 = 4), and a knee is used only below
    // 2 x 9 / 5 = 3.
    auto nine = [](int kneeAt) {
        std::vector<double> times, pos;
        for (int i = 0; i < 9; ++i) {
            times.push_back(0.1 * i);
            pos.push_back(i < kneeAt ? 0.1 + 0.005 * i : 0.1 + 0.005 * kneeAt + 0.1 * (i - kneeAt));
        }
        return track(times, pos, trackingMode::car);
    };
    EXPECT_EQ(computeSpeed(input(nine(2)), english)->iKnee, 2);
    auto late = computeSpeed(input(nine(3)), english);
    ASSERT_TRUE(late);
    EXPECT_EQ(findKnee(late->resultsArray, 1, 4).index, 3) << "found, but out of bounds";
    EXPECT_EQ(late->iKnee, 0);

    // A knee that stands out, but a refit from it that is no better: the last point is far off
    // and weighs more among fewer points.
    std::vector<double> times, pos;
    for (int i = 0; i < 12; ++i) {
        times.push_back(0.1 * i);
        pos.push_back(0.1 + 0.1 * i + (i == 2 ? 0.06 : 0) + (i == 11 ? 0.3 : 0));
    }
    FinishedTrack noBetter = track(times, pos, trackingMode::car);
    auto r = computeSpeed(input(noBetter), english);
    ASSERT_TRUE(r);
    const Knee k = findKnee(r->resultsArray, 1, 6);
    ASSERT_GE(k.index, 1);
    ASSERT_GT(k.distance, 0.02);
    ASSERT_LT(k.index, 2 * 12 / 5);
    ASSERT_GE(fitRange(r->resultsArray, k.index, 12).error, r->regression.error);
    EXPECT_EQ(r->iKnee, 0);
}

TEST(SpeedFitTest, KneeSearchBounds) {
    std::vector<ResultsPoint> pts;
    for (int i = 0; i < 9; ++i) pts.push_back({0.1 * i, i == 2 ? 0.5 : 0.1 * i});
    Knee k = findKnee(pts, 1, 4);
    EXPECT_EQ(k.index, 2);
    EXPECT_GT(k.distance, 0.02);
    EXPECT_EQ(findKnee(pts, 3, 3).index, 0);
    EXPECT_EQ(findKnee({pts.begin(), pts.begin() + 3}, 0, 2).index, 0);
    std::vector<ResultsPoint> straight;
    for (int i = 0; i < 9; ++i) straight.push_back({0.1 * i, 0.2 * i});
    EXPECT_EQ(findKnee(straight, 1, 4).distance, 0);
}

TEST(SpeedFitTest, NominalFrameRate) {
    FinishedTrack object = track(kTimes, {0.1, 0.2, 0.3, 0.4, 0.5});
    SpeedInput in = input(object);
    in.newDevice = false;
    in.setUp.flicker = 1;
    EXPECT_TRUE(computeSpeed(in, english)->resultsText.ends_with("/25 fps"));
    FinishedTrack car = track(kTimes, {0.1, 0.2, 0.3, 0.4, 0.5}, trackingMode::car);
    SpeedInput carIn = input(car);
    carIn.newDevice = false;
    carIn.setUp.flicker = 1;
    EXPECT_TRUE(computeSpeed(carIn, english)->resultsText.ends_with("/15 fps"));
    // The camera granted another rate than the one asked for: the text says what it runs at.
    for (auto [granted, text] : {std::pair{24.0, "/24 fps"}, {29.97, "/30 fps"}, {60.0, "/60 fps"}}) {
        in.frameRate = granted;
        EXPECT_TRUE(computeSpeed(in, english)->resultsText.ends_with(text)) << granted;
    }
}

// ---- finishTracking ----

class RecordingSink : public FinishSink {
public:
    void setStartTitle(const std::string& t) override { calls.push_back("title " + t); }
    void hideZones() override { calls.push_back("hide"); }
    void showTranslatableAlert(const std::string& title, const std::string& message, bool) override {
        calls.push_back("alert " + title);
        lastMessage = message;
    }
    void showSpeed(const std::string& s, int d) override { calls.push_back("show " + s + " " + std::to_string(d)); }
    void speak(const std::string& s, float) override { calls.push_back("speak " + s); }
    bool saveSnapshot(const std::string& s, const std::string&, double distance) override {
        calls.push_back("snapshot " + s);
        distances.push_back(distance);
        return snapshotSaved;
    }
    void logResult(const std::string& s, const std::string& image, const std::string&, double distance) override {
        calls.push_back("log " + s + " [" + image + "]");
        distances.push_back(distance);
    }
    std::vector<double> distances;  // what each snapshot or log call was told it was measured at
    std::vector<std::string> calls;
    std::string lastMessage;
    bool snapshotSaved = true;
};

class FinisherTest : public testing::Test {
protected:
    FinishContext context() {
        FinishContext c;
        c.distance = 10;
        c.camFov = 1.4;
        c.newDevice = true;
        c.setUp.unitCorr = 3.6;
        c.setUp.speedUnit = "km/h";
        return c;
    }
    dispatch::ManualMainQueue main;
    SpeedFinisher finisher{main, english};
    RecordingSink sink;
    int starts = 0;
    std::function<void()> start = [this] { ++starts; };
    FinishedTrack good = track(kTimes, {0.1, 0.2, 0.3, 0.4, 0.5});
};

TEST_F(FinisherTest, TooFewPointsAlertsOnlyAfterAMeasurement) {
    finisher.finishTracking(true, good, context(), sink, start);
    const std::string text = finisher.resultsText;
    FinishedTrack four = track({0, 0.1, 0.2, 0.3}, {0.1, 0.2, 0.3, 0.4});
    sink.calls.clear();
    finisher.finishTracking(true, four, context(), sink, start);
    EXPECT_EQ(sink.calls, (std::vector<std::string>{"title START", "hide", "alert Tracking problems"}));
    EXPECT_EQ(sink.lastMessage,
              "There are not enough tracked points to calculate the speed.\n\nSee the guide for info and tips.");
    EXPECT_EQ(finisher.resultsText, text) << "the previous result stays";
    sink.calls.clear();
    finisher.finishTracking(false, four, context(), sink, start);
    EXPECT_EQ(sink.calls, (std::vector<std::string>{"title START", "hide"}));
}

TEST_F(FinisherTest, NoDistanceAlertsAndShowsOrLogsNothing) {
    finisher.finishTracking(true, good, context(), sink, start);
    const std::string text = finisher.resultsText;
    FinishedTrack four = track({0, 0.1, 0.2, 0.3}, {0.1, 0.2, 0.3, 0.4});
    for (double distance : {0.0, -5.0, 1e6}) {
        FinishContext ctx = context();
        ctx.distance = distance;
        for (const FinishedTrack* t : {&good, &four}) {
            sink.calls.clear();
            EXPECT_FALSE(finisher.finishTracking(true, *t, ctx, sink, start));
            EXPECT_EQ(sink.calls, (std::vector<std::string>{"title START", "hide", "alert No distance set"})) << distance;
            EXPECT_EQ(sink.lastMessage, "Set the distance or measure the object size in Settings");
            sink.calls.clear();
            finisher.finishTracking(false, *t, ctx, sink, start);
            EXPECT_EQ(sink.calls, (std::vector<std::string>{"title START", "hide"})) << distance;
        }
    }
    EXPECT_EQ(finisher.resultsText, text) << "the previous result stays";
}

TEST_F(FinisherTest, SnapshotOnlyAboveTheThreshold) {
    struct Case {
        double snapSpeed;
        bool midSnap, snapShot, saved;
        std::vector<std::string> tail;
    } cases[] = {
        {20, true, true, true, {"snapshot 50.4"}},
        {50.4, true, true, true, {"log 50.4 []"}},  // must exceed the threshold
        {20, false, true, true, {"log 50.4 []"}},
        {20, true, false, true, {"log 50.4 []"}},
        {20, true, true, false, {"snapshot 50.4", "log 50.4 []"}},
    };
    for (const auto& c : cases) {
        FinishContext ctx = context();
        ctx.setUp.snapSpeed = c.snapSpeed;
        ctx.setUp.snapShot = c.snapShot;
        good.midSnap = c.midSnap;
        sink.calls.clear();
        sink.snapshotSaved = c.saved;
        finisher.finishTracking(true, good, ctx, sink, start);
        std::vector<std::string> expected = {"title START", "hide", "show 50.4 1"};
        expected.insert(expected.end(), c.tail.begin(), c.tail.end());
        EXPECT_EQ(sink.calls, expected) << c.snapSpeed;
    }
}

// The log keeps the distance the speed was measured at: the right-to-left one for an object from
// the right when there is one.
TEST_F(FinisherTest, TheLogAndTheSnapshotAreToldTheDistanceOfTheDirection) {
    FinishedTrack fromRight = track(kTimes, {0.9, 0.8, 0.7, 0.6, 0.5}, trackingMode::object, true);
    const struct {
        const char* name;
        const FinishedTrack* track;
        double distanceR;
        bool snapshot;
        double logged;
    } cases[] = {
        {"left, no right distance", &good, 0, false, 10},
        {"left, a right distance", &good, 8, false, 10},
        {"right, a right distance", &fromRight, 8, false, 8},
        {"right, no right distance", &fromRight, 0, false, 10},
        {"snapshot, right", &fromRight, 8, true, 8},
    };
    for (const auto& c : cases) {
        FinishContext ctx = context();
        ctx.distanceR = c.distanceR;
        ctx.setUp.snapShot = c.snapshot;
        FinishedTrack t = *c.track;
        t.midSnap = true;
        sink.distances.clear();
        ASSERT_TRUE(finisher.finishTracking(true, t, ctx, sink, start)) << c.name;
        EXPECT_EQ(sink.distances, std::vector<double>{c.logged}) << c.name;
    }
}

TEST_F(FinisherTest, ReevaluationSpeaksButDoesNotLog) {
    FinishContext ctx = context();
    ctx.setUp.voice = true;
    finisher.finishTracking(false, good, ctx, sink, start);
    EXPECT_EQ(sink.calls, (std::vector<std::string>{"title START", "hide", "show 50.4 1", "speak 50.4"}));
}

TEST_F(FinisherTest, NoSpeedShownForAnObjectGoingTheWrongWay) {
    finisher.finishTracking(true, good, context(), sink, start);
    const std::string text = finisher.resultsText;
    FinishedTrack backwards = track(kTimes, {0.5, 0.4, 0.3, 0.2, 0.1});
    sink.calls.clear();
    finisher.finishTracking(true, backwards, context(), sink, start);
    EXPECT_EQ(sink.calls, (std::vector<std::string>{"title START", "hide"}));
    EXPECT_EQ(finisher.resultsText, text) << "no negative speed reaches the results";
    EXPECT_EQ(finisher.resultsArray.size(), 5u);
    EXPECT_DOUBLE_EQ(finisher.regression.slope, 1);
}

// Each refusal says why in its own words: in the log line's reason and in the alert.
TEST_F(FinisherTest, EachRefusalSaysItsReason) {
    FinishedTrack tooSmall;
    tooSmall.tooSmall = true;
    FinishedTrack flickering = track({0, 0.1, 0.2, 0.3, 0.4, 0.5}, {0.14, 0.14, 0.14, 0.14, 0.6, 0.7});
    flickering.lightFlickers = true;
    // Across most of the picture in three frames.
    FinishedTrack fast = track({0, 0.04, 0.08}, {0.1, 0.4, 0.7});
    FinishedTrack few = track({0, 0.1, 0.2}, {0.1, 0.12, 0.14});
    struct Case {
        const char* name;
        const FinishedTrack* track;
        const char* reason;
        const char* message;
    } cases[] = {
        {"nothing followed", &tooSmall, "object too small for the detector", kTooSmallMessage},
        {"under a flickering light", &flickering, "the light flickers", kFlickerMessage},
        {"three frames across", &fast, "too fast for the frame rate", kTooFastMessage},
        {"three points", &few, "not enough tracked points", kTrackingProblemsMessage},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        sink.calls.clear();
        EXPECT_FALSE(finisher.finishTracking(true, *c.track, context(), sink, start));
        EXPECT_EQ(finisher.attempt.refusal, c.reason);
        EXPECT_EQ(sink.lastMessage, c.message);
    }
}

TEST_F(FinisherTest, AScatteredTrackSaysWhyAndLeavesTheLastResult) {
    finisher.finishTracking(true, good, context(), sink, start);
    const std::string text = finisher.resultsText;
    FinishedTrack scattered = track({0, 0.1, 0.2, 0.3, 0.4, 0.5}, {0.14, 0.14, 0.14, 0.14, 0.6, 0.7});
    sink.calls.clear();
    EXPECT_FALSE(finisher.finishTracking(true, scattered, context(), sink, start));
    EXPECT_EQ(sink.calls, (std::vector<std::string>{"title START", "hide", "alert Tracking problems"}));
    EXPECT_EQ(sink.lastMessage, kScatteredTrackMessage);
    EXPECT_EQ(finisher.resultsText, text);
    EXPECT_DOUBLE_EQ(finisher.speed, 50.4);
    // Looked at again after the settings: nothing shown, nothing said.
    sink.calls.clear();
    EXPECT_FALSE(finisher.finishTracking(false, scattered, context(), sink, start));
    EXPECT_EQ(sink.calls, (std::vector<std::string>{"title START", "hide"}));
}

TEST_F(FinisherTest, AutomaticRestartIsCancellable) {
    finisher.autoRestart().arm();
    finisher.finishTracking(true, good, context(), sink, start);
    EXPECT_EQ(sink.calls.front(), "hide") << "the button keeps its STOP title";
    main.advance(1.9);
    EXPECT_EQ(starts, 0);
    main.advance(0.2);
    EXPECT_EQ(starts, 1);

    // STOP (or the return from the settings screen) before the 2 s are up.
    finisher.finishTracking(true, good, context(), sink, start);
    EXPECT_TRUE(finisher.autoRestart().pending());
    finisher.autoRestart().disarm();
    main.advance(3);
    EXPECT_EQ(starts, 1);

    // The owner goes while a restart is pending.
    {
        SpeedFinisher gone(main, english);
        gone.autoRestart().arm();
        gone.finishTracking(true, good, context(), sink, start);
    }
    main.advance(3);
    EXPECT_EQ(starts, 1);
}

}  // namespace
