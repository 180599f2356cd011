// The replay tool end to end: generated movies with known speeds through the real screen.
#include <gtest/gtest.h>

#include <chrono>
#include <cmath>
#include <filesystem>
#include <fstream>
#include <nlohmann/json.hpp>
#include <sstream>
#include <sys/wait.h>
#include <unistd.h>

#include "clip_maker.h"
#include "support/test_env.h"

namespace {

namespace fs = std::filesystem;

// Outcome of one run of the tool. The status stays -1 unless the command exited normally, and
// lines holds standard output parsed as one JSON value per line.
struct ToolRun {
    int status = -1;
    std::vector<nlohmann::json> lines;
    std::string err;
    double seconds = 0;
};

// The link /proc/self/exe names the running test binary, so the tool has to be built into the same
// folder. The working directory plays no part.
fs::path toolPath() { return fs::read_symlink("/proc/self/exe").parent_path() / "quorvex-replay"; }

// Wraps an argument for the shell that std::system starts. Inside single quotes only the quote
// itself needs care: it closes the string, adds an escaped quote and opens it again, so it's
// becomes 'it'\''s'. An empty argument survives as ''.
std::string quoted(const std::string& s) {
    std::string q = "'";
    for (char c : s) q += c == '\'' ? std::string("'\\''") : std::string(1, c);
    return q + "'";
}

// A file that cannot be opened gives an empty string, not an error.
std::string slurp(const fs::path& p) {
    std::ifstream in(p);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
}

// Runs the tool to its end through the shell and collects what it wrote. The static counter gives
// the runs of one process different folder names (run1, run2), so their output files stay apart.
ToolRun replay(const std::vector<std::string>& args) {
    static int n = 0;
    const fs::path dir = testenv::freshDir(("run" + std::to_string(++n)).c_str());
    std::string cmd = quoted(toolPath().string());
    for (const auto& a : args) cmd += " " + quoted(a);
    // Two files, because the error text would break the JSON parsing of standard output.
    cmd += " >" + quoted((dir / "out").string()) + " 2>" + quoted((dir / "err").string());
    ToolRun r;
    const auto t0 = std::chrono::steady_clock::now();
    const int raw = std::system(cmd.c_str());
    r.seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
    // std::system returns a wait status, not the exit code: exit code 3 arrives as 768. A command
    // that could not be started or was ended by a signal becomes -1, which still fails a
    // comparison with 0.
    r.status = WIFEXITED(raw) ? WEXITSTATUS(raw) : -1;
    std::istringstream out(slurp(dir / "out"));
    // parse throws on a line that is not JSON, so stray text on standard output fails the test
    // that called replay.
    for (std::string line; std::getline(out, line);)
        if (!line.empty()) r.lines.push_back(nlohmann::json::parse(line));
    r.err = slurp(dir / "err");
    return r;
}

// Writes the clip into a folder of the given name and returns its path. A failed write is recorded
// as a test failure, but the path is returned all the same and the caller goes on.
std::string makeClip(const char* name, const livetest::ClipSpec& spec) {
    const fs::path file = testenv::freshDir(name) / "clip.mov";
    std::string error;
    EXPECT_TRUE(livetest::writeClip(file.string(), spec, &error)) << error;
    return file.string();
}

struct SpeedCase {
    const char* name;
    double speed;  // m/s, negative = from the right
    const char* unit;
    // Multiplies metres per second into the unit above; speed itself stays in metres per second in
    // each case.
    double unitFactor;
    double distance, viewAngle;
};

class FirstResultTest : public ::testing::TestWithParam<SpeedCase> {};

TEST_P(FirstResultTest, IsWithinThreePercentOfTheTrueSpeed) {
    const SpeedCase& c = GetParam();
    livetest::ClipSpec spec;
    spec.distance = c.distance;
    spec.viewAngle = c.viewAngle;
    spec.crossings = {{0.3, c.speed}};
    // 1400 is the 1280 pixels of the full frame plus the block's 120, the way from just outside
    // one edge to just outside the other. At 8 m/s, 8 m and 60 degrees the frame is 9.24 m wide,
    // which gives about 1109 pixels per second and 1.26 s, so the clip lasts about 2.06 s.
    const double crossSeconds = 1400 / livetest::pixelsPerSecond(spec, std::fabs(c.speed));
    spec.duration = 0.3 + crossSeconds + 0.5;
    const std::string clip = makeClip(c.name, spec);
    const ToolRun r = replay({"live", "--movie", clip, "--distance", std::to_string(c.distance), "--hfov",
                              std::to_string(c.viewAngle), "--unit", c.unit});
    ASSERT_EQ(r.status, 0) << r.err;
    ASSERT_FALSE(r.lines.empty()) << r.err;
    const auto& first = r.lines.front();
    // The tool reports a speed without sign, and the direction is checked through fromRight. For
    // -11 m/s the truth is 39.6 km/h, give or take 1.19.
    const double truth = std::fabs(c.speed) * c.unitFactor;
    EXPECT_NEAR(first["speed"].get<double>(), truth, truth * 0.03);
    EXPECT_EQ(first["unit"], c.unit);
    EXPECT_EQ(first["fromRight"], c.speed < 0);
    EXPECT_GE(first["points"].get<int>(), 5);
    EXPECT_GT(first["time"].get<double>(), 0);
    EXPECT_NE(first["text"].get<std::string>().find(std::string(" ") + c.unit + "\nTime"), std::string::npos);
}

// Both directions, every unit, several distances and view angles.
INSTANTIATE_TEST_SUITE_P(Clips, FirstResultTest,
                         ::testing::Values(SpeedCase{"left_ms", 8, "m/s", 1, 8, 60},
                                           SpeedCase{"right_kmh", -11, "km/h", 3.6, 10, 62},
                                           SpeedCase{"left_mph", 14, "mph", 2.237, 15, 50},
                                           SpeedCase{"right_knot", -5, "knot", 1.944, 4, 70}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(ReplayToolTest, AutoResetMeasuresEveryCrossingAndWithoutItOnlyTheFirst) {
    // 20 m/s and 18 m/s at 20 m: about 1.3 s for each crossing, the second from the right
    // after the 2 s pause of the automatic restart.
    livetest::ClipSpec spec;
    spec.distance = 20;
    // The first block is gone at about 1.56 s, so the pause ends near 3.56 s, before the second
    // one enters at 4.0 s. That one needs 1.4 s and has left by 5.4 s, inside the 5.8 s. Changing
    // a speed, a start or the distance moves these times.
    spec.crossings = {{0.3, 20}, {4.0, -18}};
    spec.duration = 5.8;
    const std::string clip = makeClip("twice", spec);
    // Distance and angle must equal those the clip was drawn with (60 degrees is the default of
    // ClipSpec), or the measured speeds would be off by the same ratio.
    const std::vector<std::string> base = {"live", "--movie", clip, "--distance", "20", "--hfov", "60"};

    ToolRun once = replay(base);
    ASSERT_EQ(once.status, 0) << once.err;
    ASSERT_EQ(once.lines.size(), 1u);

    auto args = base;
    args.push_back("--auto-reset");
    ToolRun every = replay(args);
    ASSERT_EQ(every.status, 0) << every.err;
    ASSERT_EQ(every.lines.size(), 2u) << every.err;
    EXPECT_NEAR(every.lines[0]["speed"].get<double>(), 20, 20 * 0.03);
    EXPECT_FALSE(every.lines[0]["fromRight"].get<bool>());
    EXPECT_NEAR(every.lines[1]["speed"].get<double>(), 18, 18 * 0.03);
    EXPECT_TRUE(every.lines[1]["fromRight"].get<bool>());
}

TEST(ReplayToolTest, BadArgumentsAndUnreadableMoviesFailWithAMessage) {
    const fs::path junk = testenv::freshDir("junk") / "junk.mov";
    // The temporary stream closes at the end of this statement, so the text is on disk before the
    // tool opens the file.
    std::ofstream(junk) << "this is not a movie";
    const std::string missing = (testenv::freshDir("missing") / "none.mov").string();
    // The last two cases carry complete arguments, so there the movie itself is at fault: one file
    // holds plain text, the other does not exist.
    const std::vector<std::vector<std::string>> cases = {
        {},
        {"video", "--movie", junk.string(), "--distance", "10", "--hfov", "60"},
        {"live", "--distance", "10", "--hfov", "60"},
        {"live", "--movie", junk.string(), "--hfov", "60"},
        {"live", "--movie", junk.string(), "--distance", "10"},
        {"live", "--movie", junk.string(), "--distance", "-3", "--hfov", "60"},
        {"live", "--movie", junk.string(), "--distance", "ten", "--hfov", "60"},
        {"live", "--movie", junk.string(), "--distance", "10", "--hfov", "180"},
        {"live", "--movie", junk.string(), "--distance", "10", "--hfov", "60", "--mode", "bicycle"},
        {"live", "--movie", junk.string(), "--distance", "10", "--hfov", "60", "--unit", "ft/s"},
        {"live", "--movie", junk.string(), "--distance", "10", "--hfov", "60", "--speed"},
        {"live", "--movie", junk.string(), "--distance", "10", "--hfov"},
        {"live", "--movie", junk.string(), "--distance", "10", "--hfov", "60"},
        {"live", "--movie", missing, "--distance", "10", "--hfov", "60"},
    };
    for (const auto& args : cases) {
        std::string joined;
        for (const auto& a : args) joined += a + " ";
        SCOPED_TRACE(joined);
        const ToolRun r = replay(args);
        EXPECT_NE(r.status, 0);
        EXPECT_TRUE(r.lines.empty());
        EXPECT_NE(r.err.find("quorvex-replay: "), std::string::npos) << r.err;
    }
    // The screen would read more than 10 km as no distance and measure nothing.
    for (const char* distance : {"-3", "10000.5", "1e6"}) {
        // Checks the wording too, which the loop above does not: 10000.5 lies just over the limit
        // that the message names.
        const ToolRun r = replay({"live", "--movie", junk.string(), "--distance", distance, "--hfov", "60"});
        EXPECT_NE(r.err.find("--distance must be a number of metres above 0 and at most 10000"), std::string::npos)
            << r.err;
    }
}

}  // namespace
