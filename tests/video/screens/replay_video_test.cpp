// The replay tool's video command: a measurement of a generated clip through the analysis screen,
// and its exits on bad command lines and unreadable movies.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <nlohmann/json.hpp>
#include <sstream>
#include <string>
#include <vector>

#include "../clip_cache.h"
#include "platform/media/movie_fixtures.h"
#include "support/replay_runner.h"
#include "support/test_env.h"

namespace {

namespace fs = std::filesystem;

using testenv::replay;
using testenv::ToolRun;

std::string box(double cx, double cy, double side) {
    std::ostringstream s;
    s << cx - side / 2 << ',' << cy - side / 2 << ',' << side << ',' << side;
    return s.str();
}

// A view angle whose field-of-view factor is 1: metres per pixel = distance / 1280.
const std::string kUnitFov = std::to_string(2 * std::atan(0.5) * 180 / M_PI);

struct SpeedCase {
    const char* name;
    double rate, speed;  // frames per second, pixels per second (negative: right to left)
    const char* tracker;
    videotest::Shape shape;
    int size;  // the object's side in pixels
};

class ReplayVideo : public ::testing::TestWithParam<SpeedCase> {};

TEST_P(ReplayVideo, MeasuresTheClipsKnownSpeed) {
    const SpeedCase& c = GetParam();
    videotest::SpeedClip clip;
    clip.rate = c.rate;
    clip.speed = c.speed;
    clip.startX = c.speed > 0 ? 100 : 1180;
    clip.shape = c.shape;
    clip.size = c.size;
    clip.seconds = 1.1;
    const double in = 0.2, out = 0.9;
    const double side = clip.size + 10;
    const ToolRun r = replay({"video", "--movie", videotest::clipFile(clip), "--distance", "10", "--hfov", kUnitFov,
                              "--tracker", c.tracker, "--in", std::to_string(in), "--out", std::to_string(out),
                              "--box", box(clip.xAt(in), clip.y, side), "--box-out", box(clip.xAt(out), clip.y, side)});
    ASSERT_EQ(r.status, 0) << r.err;
    ASSERT_EQ(r.lines.size(), 1u) << r.err;
    const double expected = std::abs(c.speed) * 10 / 1280;  // m/s
    const nlohmann::json& line = r.lines[0];
    std::printf("%s: %.4f m/s for %.4f\n", c.name, line.at("speed").get<double>(), expected);
    EXPECT_NEAR(line.at("speed").get<double>(), expected, 0.02 * expected) << line.dump();
    EXPECT_EQ(line.at("speedUnit"), " m/s");
    if (std::string(c.tracker) != "points") {
        EXPECT_TRUE(line.contains("midSpeed")) << line.dump();
    }
    // The line is the result record: its thirteen keys, or only the speed, its unit and distCorr
    // for the points.
    const std::vector<std::string> keys =
        std::string(c.tracker) == "points"
            ? std::vector<std::string>{"distCorr", "speed", "speedUnit"}
            : std::vector<std::string>{"acc",         "alpha0",     "alpha1", "confidence", "distCorr",
                                       "lastTime",    "midSpeed",   "regErr", "speed",      "speedChange",
                                       "speedLevel",  "speedSlope", "speedUnit"};
    std::vector<std::string> written;
    for (const auto& item : line.items()) written.push_back(item.key());
    EXPECT_EQ(written, keys) << line.dump();
}

INSTANTIATE_TEST_SUITE_P(Clips, ReplayVideo,
                         ::testing::Values(SpeedCase{"object240", 240, 960, "object", videotest::Shape::box, 48},
                                           SpeedCase{"object120left", 120, -800, "object", videotest::Shape::box, 48},
                                           SpeedCase{"blob240", 240, 960, "blob", videotest::Shape::disc, 24},
                                           SpeedCase{"blob120left", 120, -800, "blob", videotest::Shape::disc, 24},
                                           SpeedCase{"points240", 240, 960, "points", videotest::Shape::disc, 48},
                                           SpeedCase{"points120left", 120, -800, "points", videotest::Shape::box, 48}),
                         [](const auto& info) { return std::string(info.param.name); });

// A speed the track does not hold is refused on a JSON line of its own, with the reason in words.
// The object tracker's box starts over the frame's edge, which stops the run at its first frame.
TEST(ReplayVideoRefusal, SaysWhyOnItsLine) {
    const videotest::SpeedClip clip = videotest::ballEnteringFast();
    const double in = 1 / clip.rate, out = 61 / clip.rate;
    const ToolRun r = replay({"video", "--movie", videotest::clipFile(clip), "--distance", "10", "--hfov", kUnitFov,
                              "--tracker", "object", "--in", std::to_string(in), "--out", std::to_string(out),
                              "--box", box(clip.xAt(in), clip.y, 36)});
    EXPECT_EQ(r.status, 1) << r.err;
    ASSERT_EQ(r.lines.size(), 1u) << r.err;
    EXPECT_EQ(r.lines[0].size(), 1u) << r.lines[0].dump();
    EXPECT_EQ(r.lines[0].value("refused", ""), "The object was found in fewer than 4 frames.") << r.lines[0].dump();
}

// A 640 x 480 movie of a 240 fps filming stored at 29.97 fps: the boxes in its own pixels, the
// times on its own timeline, the speed timed by the filming (--capture-fps) across its own width.
TEST(ReplayVideoSizes, TakesTheMoviesOwnPixelsAndFilmingRate) {
    videotest::SpeedClip clip;
    clip.width = 640;
    clip.height = 480;
    clip.rate = 29.97;
    clip.speed = 150;  // 5 px a frame
    clip.startX = 60;
    clip.y = 240;
    clip.size = 32;
    clip.shape = videotest::Shape::box;
    clip.seconds = 3.2;
    const double in = 0.2, out = 3.0;
    const double expected = 150 * (240 / 29.97) * 10 / 640;  // m/s
    for (const char* tracker : {"object", "points"}) {
        SCOPED_TRACE(tracker);
        const ToolRun r = replay({"video", "--movie", videotest::clipFile(clip), "--distance", "10", "--hfov", kUnitFov,
                                  "--tracker", tracker, "--in", std::to_string(in), "--out", std::to_string(out),
                                  "--box", box(clip.xAt(in), clip.y, 44), "--box-out", box(clip.xAt(out), clip.y, 44),
                                  "--capture-fps", "240"});
        ASSERT_EQ(r.status, 0) << r.err;
        ASSERT_EQ(r.lines.size(), 1u) << r.err;
        EXPECT_NEAR(r.lines[0].at("speed").get<double>(), expected, 0.01 * expected) << r.lines[0].dump();
    }
}

TEST(ReplayVideoExits, BadArgumentsGiveTheUsage) {
    videotest::SpeedClip clip;
    clip.seconds = 0.5;
    const std::string movie = videotest::clipFile(clip);
    const std::vector<std::string> good = {"video", "--movie", movie, "--distance", "10", "--hfov", "60",
                                           "--tracker", "object", "--in", "0.1", "--out", "0.4",
                                           "--box", "100,300,60,60"};
    // Each case replaces (or, with an empty value, drops) one argument of a good command line.
    struct Case {
        const char* option;
        const char* value;
    };
    const Case cases[] = {
        {"--movie", nullptr},     {"--distance", "ten"},   {"--distance", "-1"},    {"--hfov", "180"},
        {"--tracker", "magic"},   {"--tracker", nullptr},  {"--in", "-0.1"},        {"--out", "0.1"},
        {"--box", "1,2,3"},       {"--box", "1,2,0,4"},    {"--box", "a,b,c,d"},    {"--box", nullptr},
        {"--tracker", "blob"},    {"--tracker", "points"},  // no --box-out
        {"--speed", "3"},         {"--capture-fps", "0"},   {"--capture-fps", "fast"},
    };
    for (const Case& c : cases) {
        std::vector<std::string> args;
        bool replaced = false;
        for (size_t i = 0; i < good.size(); ++i) {
            if (good[i] == c.option) {
                replaced = true;
                if (c.value != nullptr) args.insert(args.end(), {good[i], c.value});
                ++i;
                continue;
            }
            args.push_back(good[i]);
        }
        if (!replaced) args.insert(args.end(), {c.option, c.value});
        SCOPED_TRACE(std::string(c.option) + " " + (c.value ? c.value : "(dropped)"));
        const ToolRun r = replay(args);
        EXPECT_EQ(r.status, 2);
        EXPECT_TRUE(r.lines.empty());
        EXPECT_NE(r.err.find("usage: quorvex-replay"), std::string::npos) << r.err;
    }
}

TEST(ReplayVideoExits, AnUnreadableMovieEndsWithAMessage) {
    const fs::path dir = testenv::freshDir("unreadable");
    std::ofstream(dir / "junk.mov") << "this is not a movie";
    fixtures::writeSoundOnlyMovie((dir / "sound.mov").string());
    for (const fs::path& movie : {dir / "junk.mov", dir / "missing.mov", dir / "sound.mov"}) {
        SCOPED_TRACE(movie.filename().string());
        const ToolRun r = replay({"video", "--movie", movie.string(), "--distance", "10", "--hfov", "60",
                                  "--tracker", "points", "--in", "0.1", "--out", "0.4", "--box", "100,300,60,60",
                                  "--box-out", "600,300,60,60"});
        EXPECT_EQ(r.status, 1);
        EXPECT_TRUE(r.lines.empty());
        EXPECT_NE(r.err.find("quorvex-replay: "), std::string::npos) << r.err;
        EXPECT_EQ(r.err.find("usage:"), std::string::npos) << r.err;
    }
}

}  // namespace
