// The replay tool's timing command end to end: two generated movies, one per device, whose clocks
// differ by a known offset, through both timing sessions.
#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>
#include <string>
#include <vector>

#include "support/replay_runner.h"
#include "support/speed_clip.h"
#include "support/test_env.h"

namespace {

namespace fs = std::filesystem;

std::string makeClip(const char* name, const clips::BlockClip& spec) {
    const fs::path file = testenv::freshDir(name) / "clip.mov";
    std::string error;
    EXPECT_TRUE(clips::writeBlockClip(file.string(), spec, &error)) << error;
    return file.string();
}

TEST(ReplayTiming, TimesEachCrossingOnTheSynchronisedClocks) {
    // The start movie's clock reads 0.2537 s more than the finish movie's (its frames fall between
    // the finish movie's); two crossings each, the second after the automatic re-arm.
    const double offset = 0.2537, fps = 60, distance = 30;
    const double intervals[] = {1.5, 0.8};
    const double startAt[] = {0.5, 6.0};  // network time (the finish movie's clock)
    // A block crossing at 25 m/s, 20 m from each camera.
    clips::BlockClip clip;
    clip.rate = fps;
    clip.distance = 20;
    clip.crossings = {{startAt[0] + offset, 25}, {startAt[1] + offset, 25}};
    clip.duration = startAt[1] + offset + 1.5;
    const std::string startMovie = makeClip("timing-start", clip);
    clip.crossings = {{startAt[0] + intervals[0], 25}, {startAt[1] + intervals[1], 25}};
    clip.duration = startAt[1] + intervals[1] + 1.5;
    const std::string finishMovie = makeClip("timing-finish", clip);
    const testenv::ToolRun r = testenv::replay({"timing", "--start-movie", startMovie,
                                                "--finish-movie", finishMovie, "--offset",
                                                std::to_string(offset), "--distance", std::to_string(distance),
                                                "--auto-reset"});
    ASSERT_EQ(r.status, 0) << r.err;
    ASSERT_EQ(r.lines.size(), 2u) << r.err;
    for (size_t i = 0; i < 2; ++i) {
        const double interval = r.lines[i]["interval"].get<double>();
        // Each end's time is the moment its block's front was on the line, placed between frames.
        EXPECT_NEAR(interval, intervals[i], 0.25 / fps) << i;
        EXPECT_LE(std::abs(interval - intervals[i]), r.lines[i]["uncertainty"].get<double>()) << i;
        EXPECT_EQ(r.lines[i]["unit"], " m/s");
    }
}

TEST(ReplayTiming, AnyOffsetBetweenTheClocksGivesTheInterval) {
    // The start movie's block on its line 1.26 s into it; its clock 2.5 s ahead of the finish
    // movie's (the start on the finish clock is then before the finish movie's own time 0), or
    // 0.3 s behind it.
    clips::BlockClip clip;
    clip.rate = 30;
    clip.distance = 20;
    clip.duration = 1.6;
    clip.crossings = {{0.8, 25}};
    const std::string startMovie = makeClip("offset-start", clip);
    for (const auto& [offset, interval] : {std::pair{2.5, 2.6}, std::pair{-0.3, 0.4}}) {
        clip.crossings = {{0.8 - offset + interval, 25}};
        clip.duration = clip.crossings[0].start + 0.8;
        const std::string finishMovie = makeClip("offset-finish", clip);
        const testenv::ToolRun r = testenv::replay({"timing", "--start-movie", startMovie, "--finish-movie",
                                                    finishMovie, "--offset", std::to_string(offset), "--distance",
                                                    "10", "--unit", "s", "--sensitivity", "0.7"});
        ASSERT_EQ(r.status, 0) << r.err;
        ASSERT_EQ(r.lines.size(), 1u) << offset << ": " << r.err;
        EXPECT_NEAR(r.lines[0]["interval"].get<double>(), interval, 0.25 / 30) << offset;
    }
}

TEST(ReplayTiming, RefusesAnIncompleteOrWrongCommandLine) {
    const std::vector<std::string> movies = {"timing", "--start-movie", "a.mov", "--finish-movie", "b.mov"};
    struct Case {
        std::vector<std::string> more;
        const char* says;
    } cases[] = {
        {{"--distance", "10"}, "--offset is missing"},
        {{"--offset", "1", "--distance", "10", "--sensitivity", "1.5"}, "--sensitivity must be a number from 0 to 1"},
        {{"--offset", "1", "--distance", "10", "--sensitivity", "high"}, "--sensitivity must be a number from 0 to 1"},
    };
    for (const Case& c : cases) {
        std::vector<std::string> args = movies;
        args.insert(args.end(), c.more.begin(), c.more.end());
        const testenv::ToolRun r = testenv::replay(args);
        EXPECT_EQ(r.status, 2) << c.says;
        EXPECT_NE(r.err.find(c.says), std::string::npos) << r.err;
    }
}

}  // namespace
