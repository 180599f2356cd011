#include <gtest/gtest.h>

#include <cmath>
#include <sstream>

#include "kit/dist_dict.h"
#include "platform/text/locale.h"
#include "video/results_v_graph.h"
#include "video/results_v_text.h"

namespace video {
namespace {

// A track at 240 px/s to the right along y = 360, one entry every 1/60 s; the listed entries
// hold nothing.
BlobArray track(int n, std::vector<int> missing = {}) {
    BlobArray out;
    for (int i = 0; i < n; ++i) {
        const double t = i / 60.0;
        if (std::find(missing.begin(), missing.end(), i) != missing.end()) out.push_back(blobMissingEntry(t, 10, 20));
        else out.push_back(blobFoundEntry(100 + 240 * t, 360, t, 30));
    }
    return out;
}

VideoResult result() {
    return {.speed = 12.345f, .speedUnit = " km/h", .distCorr = 0.01f, .acc = 0.5f, .speedChange = 0.0123f,
            .confidence = 0.75f, .alpha0 = 1.25, .alpha1 = -2.5, .speedSlope = 0.0, .speedLevel = 240.0};
}

std::vector<std::string> lines(const std::string& text) {
    std::vector<std::string> out;
    std::stringstream s(text);
    for (std::string line; std::getline(s, line);) out.push_back(line);
    return out;
}

TEST(ResultsVGraph, SpeedPointsUseEntriesFurtherApartOnLongTracks) {
    struct Case {
        int n;
        size_t span;
    } cases[] = {{2, 1}, {49, 1}, {60, 2}, {120, 3}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.n);
        const BlobArray entries = track(c.n);
        const double T = (c.n - 1) / 60.0;
        const ResultsGraph g = resultsGraph(entries, result(), GraphChoice::speed, 400);
        ASSERT_TRUE(g.drawn);
        ASSERT_EQ(g.markers.size(), c.n - c.span);
        // The first point lies between entries 0 and span, at the fitted speed: half the full scale.
        EXPECT_NEAR(g.markers[0].x, c.span / 60.0 * 400 / (2 * T), 1e-9);
        EXPECT_NEAR(g.markers[0].y, 200, 1e-6);
        // The line's path is the fitted speed's integral.
        EXPECT_NEAR(g.path, 240 * T, 240 * 0.011);
    }
}

TEST(ResultsVGraph, DistanceSumsTheTrackWithoutTheNothingFoundEntries) {
    const BlobArray entries = track(61, {0, 10, 11, 60});
    const ResultsGraph g = resultsGraph(entries, result(), GraphChoice::distance, 400);
    ASSERT_TRUE(g.drawn);
    // From the entry at 1/60 s to the one at 59/60 s.
    EXPECT_NEAR(g.path, 240 * 58 / 60.0, 1e-9);
    for (const PointF& p : g.markers) {
        EXPECT_GT(p.x, 0);
        EXPECT_GE(p.y, 0);
        EXPECT_LE(p.y, 400);
    }
    EXPECT_FALSE(resultsGraph(track(3, {0, 1}), result(), GraphChoice::distance, 400).drawn);
    EXPECT_EQ(resultsGraph(track(1), result(), GraphChoice::speed, 400).path, 0);
}

// The axes say what their ends stand for, in the results' units.
TEST(ResultsVGraph, TheAxesCarryTheirValues) {
    text::setCurrentLocale("en_US");
    VideoResult r = result();
    r.midSpeed = 240;
    const struct {
        const char* name;
        GraphChoice choice;
        ResultsUnit unit;
        double midSpeed;
        const char* time;
        const char* top;
    } cases[] = {
        {"distance, metres", GraphChoice::distance, {10, 1}, 240, "1.00 s", "2.40 m"},
        {"distance, feet", GraphChoice::distance, {10, 0.305}, 240, "1.00 s", "7.87 ft"},
        {"speed: twice the mid speed", GraphChoice::speed, {10, 1}, 240, "1.00 s", "24.7 km/h"},
        {"speed without a mid speed", GraphChoice::speed, {10, 1}, 0, "1.00 s", ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        r.midSpeed = c.midSpeed;
        const ResultsGraph g = resultsGraph(track(61), r, c.choice, 400);
        const GraphAxisValues values = graphAxisValues(g, r, c.choice, c.unit);
        EXPECT_EQ(values.time, c.time);
        EXPECT_EQ(values.top, c.top);
    }
    EXPECT_EQ(graphAxisValues(resultsGraph(track(1), r, GraphChoice::speed, 400), r, GraphChoice::speed, {10, 1}).time, "");
}

TEST(ResultsVText, TrackedPathFollowsTheGraph) {
    text::setCurrentLocale("en_US");
    // Zig-zagging 10 px up and down around the fitted 240 px/s: the summed track is longer.
    BlobArray entries;
    for (int i = 0; i <= 60; ++i) entries.push_back(blobFoundEntry(100 + 4 * i, i % 2 ? 355 : 365, i / 60.0, 30));
    const ResultsUnit metres{10, 1};
    auto pathLine = [&](GraphChoice choice) {
        const ResultsGraph g = resultsGraph(entries, result(), choice, 400);
        return lines(resultsScreenText(resultLines(result(), 61, 1.0, g.path, metres)))[5];
    };
    EXPECT_EQ(pathLine(GraphChoice::distance), "Tracked path \t6.5 m");
    EXPECT_EQ(pathLine(GraphChoice::speed), "Tracked path \t2.4 m");

    EXPECT_EQ(lines(resultsScreenText(resultLines(result(), 61, 1.0, 240, metres))),
              (std::vector<std::string>{"Mid point speed \t12.3  km/h", "Acceleration \t0.50 g", "Speed change \t1.2 %",
                                        "Tracked points \t61", "Tracked time \t1.000 s", "Tracked path \t2.4 m",
                                        "Path angle start \t1.2\u00b0", "Path angle end \t-2.5\u00b0",
                                        "Track confidence \t0.8"}));
}

// The screen and the export's header give one figure for each line: the same value rounded once
// (a tracked path just below 8.85 m read "8.9" on the screen and "8.8" in the export).
TEST(ResultsVText, TheScreenAndTheExportRoundAlike) {
    text::setCurrentLocale("en_US");
    const std::vector<ResultLine> cases = {
        {"Tracked path", 8.84999999, 1, " m"}, {"Tracked path", 0.04999999, 1, " m"},
        {"Acceleration", 1.234999999, 2, " g"}, {"Tracked time", 0.29999999, 3, " s"},
        {"Path angle start", -2.45, 1, "\u00b0"}, {"Track confidence", 0.75, 1, ""}};
    for (const ResultLine& line : cases) {
        const std::string screen = resultsScreenText({line});
        const std::string exported = lines(trackingExport({line}, {}, FrameSize{}, 1.0f, {10, 1}, exportFormat(std::nullopt)))[0];
        const std::string shown = screen.substr(screen.find('\t') + 1);
        EXPECT_EQ(exported.substr(exported.find(',') + 1), shown) << line.value;
    }
}

// A figure that rounds to zero has no sign, on the screen and in the export: a level path read
// "-0.0°".
TEST(ResultsVText, AFigureThatRoundsToZeroHasNoSign) {
    text::setCurrentLocale("en_US");
    for (const double value : {-0.0, -0.04, -1e-9}) {
        const ResultLine line{"Path angle start", value, 1, "\u00b0"};
        const std::string screen = resultsScreenText({line});
        EXPECT_EQ(screen.substr(screen.find('\t') + 1), "0.0\u00b0") << value;
        const std::string exported = lines(trackingExport({line}, {}, FrameSize{}, 1.0f, {10, 1}, exportFormat(std::nullopt)))[0];
        EXPECT_EQ(exported.substr(exported.find(',') + 1), "0.0\u00b0") << value;
    }
    const std::string below = resultsScreenText({{"Path angle end", -0.05, 1, "\u00b0"}});
    EXPECT_EQ(below.substr(below.find('\t') + 1), "-0.1\u00b0") << "a figure that is not zero keeps its sign";
}

// With the speed graph the tracked path is the fitted speed's integral over the tracked time, as
// long as the track the export lists (it took 0.01 s beyond the end: 3 % at 0.3 s).
TEST(ResultsVText, TheFittedPathEndsWithTheTrack) {
    text::setCurrentLocale("en_US");
    const BlobArray entries = track(19);  // 0.3 s at 240 px/s: 72 px
    const ResultsGraph g = resultsGraph(entries, result(), GraphChoice::speed, 400);
    EXPECT_NEAR(g.path, 72, 1e-9);
    VideoResult r = result();
    r.distCorr = 80.0f / 1280;  // 80 m away, a field-of-view factor of 1
    const std::vector<ResultLine> text = resultLines(r, 19, 0.3, g.path, {80, 1});
    const std::vector<std::string> rows = lines(trackingExport(text, entries, FrameSize{}, 1.0f, {80, 1}, exportFormat(std::nullopt)));
    EXPECT_EQ(rows[5], "Tracked path ,4.5 m");
    EXPECT_EQ(rows.back().substr(rows.back().rfind(',') + 1), "4.50");
}

TEST(ResultsVExport, TheMoviesOwnPictureSpansTheViewAngle) {
    // A 640 x 480 movie 10 m away with a field-of-view factor of 1: 640 px are 10 m, and y counts from
    // its own bottom edge.
    text::setCurrentLocale("en_US");
    const BlobArray entries{blobFoundEntry(64, 416, 0.0, 30), blobFoundEntry(128, 416, 0.1, 30)};
    const std::vector<std::string> rows =
        lines(trackingExport({}, entries, {640, 480}, 1.0f, {10, 1}, exportFormat(std::nullopt)));
    EXPECT_EQ(rows[rows.size() - 2], "0.000,1.00,1.00,0.00");
    EXPECT_EQ(rows.back(), "0.100,2.00,1.00,1.00");
}

TEST(ResultsVExport, FeetTable) {
    BlobArray entries{blobFoundEntry(640, 720, 0.0, 30), blobFoundEntry(1280, 720, 0.02, 30),
                      blobMissingEntry(0.03, 4, 5), blobFoundEntry(1280, 464, 0.04, 30)};
    const ResultsUnit feet{30, kit::kFeetPerUnit};
    const std::string text =
        trackingExport({{"Tracked points", 3, -1, ""}}, entries, FrameSize{}, 1.0f, feet, exportFormat(std::nullopt));
    EXPECT_EQ(text,
              "Tracked points ,3\n"
              "\n"
              "Time(s),x(ft),y(ft),Dist(ft)\n"
              "0.000,15.00,0.00,0.00\n"
              "0.020,30.00,0.00,15.00\n"
              "0.030,,,15.00\n"
              "0.040,30.00,6.00,21.00");
}

TEST(ResultsVExport, FormatsAndLocaleFreeFigures) {
    text::setCurrentLocale("de_DE");  // the screen text has "1.234,5"; the file does not
    const BlobArray entries{blobFoundEntry(640, 360, 0.0, 30), blobFoundEntry(1280, 360, 0.25, 30)};
    const std::vector<ResultLine> summary{{"Tracked path", 1234.5, 1, " m"}, {"Tracked points", 2, -1, ""}};
    const ResultsUnit metres{12.8, 1};
    struct Case {
        const char* name;
        kit::SetupExport format;
        const char* text;
    } cases[] = {
        {"point", {0, 0, 0, 0}, "Tracked path ,1234.5 m\nTracked points ,2\n\nTime(s),x(m),y(m),Dist(m)\n"
                                "0.000,6.40,3.60,0.00\n0.250,12.80,3.60,6.40"},
        {"comma in comma-separated fields is quoted", {1, 0, 0, 0},
         "Tracked path ,\"1234,5 m\"\nTracked points ,2\n\nTime(s),x(m),y(m),Dist(m)\n"
         "\"0,000\",\"6,40\",\"3,60\",\"0,00\"\n\"0,250\",\"12,80\",\"3,60\",\"6,40\""},
        {"comma, semicolon", {1, 1, 0, 1}, "Tracked path ;1234,5 m\nTracked points ;2\n\nTime(s);x(m);y(m);Dist(m)\n"
                                           "0,000;6,40;3,60;0,00\n0,250;12,80;3,60;6,40"},
        {"tab, enclosed numbers", {0, 2, 1, 0}, "Tracked path \t1234.5 m\nTracked points \t2\n\nTime(s)\tx(m)\ty(m)\tDist(m)\n"
                                                "\"0.000\"\t\"6.40\"\t\"3.60\"\t\"0.00\"\n\"0.250\"\t\"12.80\"\t\"3.60\"\t\"6.40\""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const kit::CsvFormat f = exportFormat(c.format);
        EXPECT_EQ(trackingExport(summary, entries, FrameSize{}, 1.0f, metres, f), c.text);
        EXPECT_EQ(trackingFileName(f), c.format.extension == 1 ? "Quorvex_tracking.txt" : "Quorvex_tracking.csv");
    }
    text::setCurrentLocale("");
}

TEST(ResultsVExport, OnlyAPositiveFiniteDistance) {
    const std::pair<double, bool> cases[] = {{12.5, true}, {0, false}, {-3, false}, {NAN, false}, {INFINITY, false}};
    for (const auto& [distance, usable] : cases) EXPECT_EQ(hasExportDistance({distance, 1}), usable) << distance;
}

}  // namespace
}  // namespace video
