// The replay tool's timing command end to end: two generated movies, one per device, whose clocks
// differ by a known offset, through both timing sessions.
#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>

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
        // Each end's time is its first frame past its line: off by less than a frame.
        EXPECT_NEAR(interval, intervals[i], 1 / fps + 0.001) << i;
        EXPECT_NEAR(r.lines[i]["speed"].get<double>(), distance / intervals[i], distance / intervals[i] * 1.2 / fps / intervals[i])
            << i;
        EXPECT_EQ(r.lines[i]["unit"], " m/s");
    }
}

TEST(ReplayTiming, RefusesAnIncompleteCommandLine) {
    const testenv::ToolRun r = testenv::replay({"timing", "--start-movie", "a.mov", "--finish-movie", "b.mov",
                                                "--distance", "10"});
    EXPECT_EQ(r.status, 2);
    EXPECT_NE(r.err.find("--offset is missing"), std::string::npos) << r.err;
}

}  // namespace
