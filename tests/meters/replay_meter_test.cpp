// The replay tool's meter command on generated clips: every measured speed within 3 % of the truth,
// at several frame rates and picture shapes, from both sides, with and without dropped frames.
#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>
#include <fstream>
#include <vector>

#include "support/replay_runner.h"
#include "support/speed_clip.h"
#include "support/test_env.h"

namespace {

namespace fs = std::filesystem;

// Generates movies of blocks crossing the picture at known speeds, runs the replay tool on them
// and compares its output with the truth. The parameterised cases vary speed, side, frame rate,
// picture shape and dropped frames; the tests after them cover repeated crossings, bad arguments,
// a movie without a crossing and the help text. Results arrive as parsed lines and messages in
// err, which is why failed checks print err. Where frames are dropped the tool may give no result,
// but a result it does give has to be right.
struct ClipCase {
    const char* name;
    double speed;  // m/s, negative = from the right
    double rate;   // frames per second
    int width, height;
    std::vector<bool> dropped;  // the camera's dropped frames, a repeating pattern
    bool mustMeasure;           // a case every camera gives a result in
};

// The clip is drawn with these values and the tool is given the same ones, so a wrong speed cannot
// come from a mismatch between the two.
const double kDistance = 10, kViewAngle = 60;

class ReplayMeterTest : public ::testing::TestWithParam<ClipCase> {};

TEST_P(ReplayMeterTest, GivesTheTrueSpeedWithinThreePercentOrNone) {
    const ClipCase& c = GetParam();
    clips::BlockClip spec;
    spec.distance = kDistance;
    spec.viewAngle = kViewAngle;
    spec.rate = c.rate;
    spec.width = c.width;
    spec.height = c.height;
    spec.dropped = c.dropped;
    spec.crossings = {{0.3, c.speed}};
    // A lead of 0.3 s, the time to move 1500 pixels, and 0.5 s at the end. 1500 is more than
    // either picture width, 1280 or 960. At 1000 pixels per second the clip lasts 0.3 + 1.5 + 0.5
    // = 2.3 s. Without fabs a crossing from the right would make the middle part negative.
    spec.duration = 0.3 + 1500 / clips::pixelsPerSecond(spec, std::fabs(c.speed)) + 0.5;
    // The case name serves as directory name and as test name suffix, so it has to be unique and
    // made of letters, digits and underscores.
    const fs::path clip = testenv::freshDir(c.name) / "clip.mov";
    std::string error;
    ASSERT_TRUE(clips::writeBlockClip(clip.string(), spec, &error)) << error;

    const testenv::ToolRun r = testenv::replay({"meter", "--movie", clip.string(), "--distance",
                                                std::to_string(kDistance), "--hfov", std::to_string(kViewAngle)});
    ASSERT_EQ(r.status, 0) << r.err;
    if (c.mustMeasure) {
        ASSERT_EQ(r.lines.size(), 1u) << r.err;
    }
    // Holds for every case: one crossing never gives two lines. With none, the loop below checks
    // nothing.
    ASSERT_LE(r.lines.size(), 1u) << r.err;
    for (const auto& line : r.lines) {
        const double truth = std::fabs(c.speed);
        // The tool prints the speed without a sign and the side separately: -11 must come out as
        // 11 with fromRight true, and may be off by 0.33.
        EXPECT_NEAR(line["speed"].get<double>(), truth, truth * 0.03) << line.dump();
        EXPECT_EQ(line["unit"], "m/s");
        EXPECT_EQ(line["fromRight"], c.speed < 0);
        RecordProperty("speed", std::to_string(line["speed"].get<double>()));
    }
}

// Two of every three frames remain, so a 30 per second clip keeps 20.
const std::vector<bool> kEveryThird = {false, false, true};
// Of each nine frames the sixth, seventh and ninth are lost, so the gaps are uneven: two frames in
// a row, then a single one.
const std::vector<bool> kBursts = {false, false, false, false, false, true, true, false, true};

// The three cases with dropped frames pass false at the end, so they accept a missing result but
// not a wrong one.
INSTANTIATE_TEST_SUITE_P(
    Clips, ReplayMeterTest,
    ::testing::Values(ClipCase{"left_30", 8, 30, 1280, 720, {}, true},
                      ClipCase{"right_30", -11, 30, 1280, 720, {}, true},
                      ClipCase{"left_25", 14, 25, 1280, 720, {}, true},
                      ClipCase{"right_10", -5, 10, 1280, 720, {}, true},
                      ClipCase{"left_60", 20, 60, 1280, 720, {}, true},
                      ClipCase{"right_30_4x3", -24, 30, 960, 720, {}, true},
                      ClipCase{"left_25_4x3", 18, 25, 960, 720, {}, true},
                      ClipCase{"left_30_drops", 8, 30, 1280, 720, kEveryThird, false},
                      ClipCase{"right_60_bursts", -12, 60, 1280, 720, kBursts, false},
                      ClipCase{"left_25_4x3_bursts", 10, 25, 960, 720, kBursts, false}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(ReplayMeterAutoReset, MeasuresEveryCrossingWithItAndOnlyTheFirstWithout) {
    // The second crossing, from the right, comes 2.5 s after the first has left: after the 2 s restart.
    clips::BlockClip spec;
    spec.distance = kDistance;
    spec.viewAngle = kViewAngle;
    spec.crossings = {{0.3, 16}, {3.8, -12}};
    spec.duration = 5.6;
    const fs::path clip = testenv::freshDir("meter_twice") / "clip.mov";
    std::string error;
    ASSERT_TRUE(clips::writeBlockClip(clip.string(), spec, &error)) << error;
    const std::vector<std::string> base = {"meter", "--movie", clip.string(), "--distance", "10", "--hfov", "60"};

    const testenv::ToolRun once = testenv::replay(base);
    ASSERT_EQ(once.status, 0) << once.err;
    // The movie holds two crossings, yet without --auto-reset the meter stops at the first.
    ASSERT_EQ(once.lines.size(), 1u) << once.err;
    EXPECT_NEAR(once.lines[0]["speed"].get<double>(), 16, 16 * 0.03);

    auto args = base;
    args.push_back("--auto-reset");
    const testenv::ToolRun every = testenv::replay(args);
    ASSERT_EQ(every.status, 0) << every.err;
    ASSERT_EQ(every.lines.size(), 2u) << every.err;
    EXPECT_NEAR(every.lines[1]["speed"].get<double>(), 12, 12 * 0.03);
    EXPECT_TRUE(every.lines[1]["fromRight"].get<bool>());
    // Lock-stepped: the same movie gives the same lines in every run.
    const testenv::ToolRun again = testenv::replay(args);
    ASSERT_EQ(again.lines.size(), 2u) << again.err;
    // Compares the whole printed lines, so every field has to repeat exactly, not just the speed.
    EXPECT_EQ(again.lines[0].dump() + again.lines[1].dump(), every.lines[0].dump() + every.lines[1].dump());
}

TEST(ReplayMeterArguments, BadArgumentsAndUnreadableMoviesFailWithAMessage) {
    const fs::path junk = testenv::freshDir("meter_junk") / "junk.mov";
    // The stream is a temporary, closed at the end of this statement, so the file is complete
    // before the tool opens it.
    std::ofstream(junk) << "this is not a movie";
    // Each row but the last has something wrong in its arguments. The last is complete and fails
    // on the file's content. The values 0 for distance, 180 for the view angle and 0 for
    // sensitivity test the limits themselves, which are refused.
    const std::vector<std::vector<std::string>> cases = {
        {"meter"},
        {"meter", "--distance", "10", "--hfov", "60"},
        {"meter", "--movie", junk.string(), "--hfov", "60"},
        {"meter", "--movie", junk.string(), "--distance", "10"},
        {"meter", "--movie", junk.string(), "--distance", "0", "--hfov", "60"},
        {"meter", "--movie", junk.string(), "--distance", "10", "--hfov", "180"},
        {"meter", "--movie", junk.string(), "--distance", "10", "--hfov", "60", "--unit", "km/h"},
        {"meter", "--movie", junk.string(), "--distance", "10", "--hfov"},
        {"meter", "--movie", junk.string(), "--distance", "10", "--hfov", "60", "--sensitivity", "0"},
        {"meter", "--movie", junk.string(), "--distance", "10", "--hfov", "60", "--sensitivity", "1.5"},
        {"meter", "--movie", junk.string(), "--distance", "10", "--hfov", "60", "--sensitivity"},
        {"meter", "--movie", junk.string(), "--distance", "10", "--hfov", "60"},
    };
    for (const auto& args : cases) {
        std::string joined;
        for (const auto& a : args) joined += a + " ";
        SCOPED_TRACE(joined);
        const testenv::ToolRun r = testenv::replay(args);
        EXPECT_NE(r.status, 0);
        EXPECT_TRUE(r.lines.empty());
        // A crash would also give a nonzero status; the prefix shows that the tool itself reported
        // the failure.
        EXPECT_NE(r.err.find("quorvex-replay: "), std::string::npos) << r.err;
    }
}

// A movie in which nothing crosses: each replay says so in one line instead of printing nothing.
TEST(ReplayNothingMeasured, AMovieWithoutACrossingSaysSoInOneLine) {
    clips::BlockClip spec;
    spec.crossings = {};
    spec.duration = 0.6;
    const fs::path clip = testenv::freshDir("meter_still") / "clip.mov";
    std::string error;
    ASSERT_TRUE(clips::writeBlockClip(clip.string(), spec, &error)) << error;
    const std::vector<std::string> movie = {"--movie", clip.string(), "--distance", "10", "--hfov", "60"};
    for (const char* command : {"meter", "live"}) {
        SCOPED_TRACE(command);
        std::vector<std::string> args = {command};
        args.insert(args.end(), movie.begin(), movie.end());
        if (std::string(command) == "meter") args.insert(args.end(), {"--sensitivity", "0.95"});
        const testenv::ToolRun r = testenv::replay(args);
        // Measuring nothing is not an error: the status stays 0 and the explanation goes to err.
        ASSERT_EQ(r.status, 0) << r.err;
        EXPECT_TRUE(r.lines.empty());
        const std::string said = "quorvex-replay: no speed was measured: nothing crossed the picture";
        EXPECT_NE(r.err.find(said), std::string::npos) << r.err;
        // The first full message and the last "no speed" must begin at the same place, which
        // proves that the message appears once.
        EXPECT_EQ(r.err.find(said), r.err.rfind("quorvex-replay: no speed")) << "one line";
    }
}

TEST(ReplayHelp, SaysHowEachModeIsRun) {
    const testenv::ToolRun r = testenv::replay({"--help"});
    EXPECT_EQ(r.status, 0) << r.err;
    // Looks for fragments of the usage text, at least one for each of the three modes, in the
    // normal output and not in err.
    for (const char* words : {"live --mode car", "meter --movie", "--sensitivity", "timing --start-movie"})
        EXPECT_NE(r.out.find(words), std::string::npos) << words << " in\n" << r.out;
}

}  // namespace
