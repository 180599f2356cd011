/*
 * Exercises the process-wide log through its two outputs, the file chosen with qlog::setFile and a
 * qlog::Capture held in memory, and then checks how the XDG config directory follows the
 * environment. The log target is global state, so each log test picks its own file before writing,
 * and several put the shared test.log back when they are done. Text read back from a file goes
 * through linesOf, which removes the leading stamp so that whole lines can be compared exactly.
 */
#include <filesystem>
#include <algorithm>
#include <fstream>
#include <gtest/gtest.h>
#include <sstream>
#include <thread>
#include <vector>

#include "platform/core/log.h"
#include "platform/core/xdg_dirs.h"
#include "support/test_env.h"

namespace {

TEST(Log, LinesReachFileAndCapture) {
    auto dir = testenv::freshDir("log");
    // Nothing in the test creates "sub", so the read below only succeeds if the log makes the
    // missing parent directory itself.
    qlog::setFile(dir / "sub" / "q.log");
    qlog::Capture capture;
    qlog::line("Hittar inte kameran");
    EXPECT_TRUE(capture.contains("Hittar inte"));
    EXPECT_NE(testenv::readFile(dir / "sub" / "q.log").find("Hittar inte kameran\n"), std::string::npos);
}

TEST(Log, UnwritableFileStillLogsToStderrAndCapture) {
    // The kernel lets nobody create a directory under /proc, not even root, so opening this file
    // fails on any Linux account.
    qlog::setFile("/proc/quorvex-no-such/q.log");
    qlog::Capture capture;
    qlog::line("still here");
    EXPECT_TRUE(capture.contains("still here"));
    qlog::setFile(testenv::root() / "state" / "test.log");
}

TEST(Log, ConcurrentWritersKeepLinesWhole) {
    auto dir = testenv::freshDir("logthreads");
    qlog::setFile(dir / "t.log");
    std::vector<std::thread> threads;
    for (int t = 0; t < 4; ++t)
        threads.emplace_back([t] {
            for (int i = 0; i < 200; ++i) qlog::line("writer " + std::to_string(t) + " line " + std::to_string(i));
        });
    for (auto& th : threads) th.join();
    std::istringstream in(testenv::readFile(dir / "t.log"));
    int count = 0;
    for (std::string l; std::getline(in, l); ++count) EXPECT_NE(l.find("writer "), std::string::npos) << l;
    // 4 writers times 200 lines. A line split in two would raise the count and two lines run
    // together would lower it. The texts all differ, so none is folded away as a repeat.
    EXPECT_EQ(count, 800);
}

std::vector<std::string> linesOf(const std::filesystem::path& file) {
    std::istringstream in(testenv::readFile(file));
    std::vector<std::string> lines;
    // Cuts after the second space, so "A B some text" gives "some text". A line with fewer than
    // two spaces comes back whole, because npos + 1 wraps round to 0.
    for (std::string l; std::getline(in, l);) lines.push_back(l.substr(l.find(' ', l.find(' ') + 1) + 1));  // no stamp
    return lines;
}

TEST(Log, ALineRepeatedIsCountedNotWrittenAgain) {
    auto dir = testenv::freshDir("logrepeats");
    qlog::setFile(dir / "r.log");
    qlog::Capture capture;
    // The two texts alternate, so the log has to count repeats for each text and not just compare
    // with the line before. Each is written once and then counted 999 times.
    for (int i = 0; i < 1000; ++i) {
        qlog::line("peer link SpeedM: unreadable control frame from 127.0.0.2; connection closed");
        qlog::line("out of file descriptors");
    }
    qlog::line("something else");
    qlog::setFile(dir / "next.log");  // says the counts in the file they belong to
    auto written = linesOf(dir / "r.log");
    // The 8 is the length of " within ", so the replacement covers just the number: " within 12
    // s:" becomes " within 0 s:".
    for (auto& l : written)  // how long the loop took is the machine's
        if (const size_t at = l.find(" within "); at != std::string::npos) l.replace(at + 8, l.find(" s:") - at - 8, "0");
    EXPECT_EQ(written,
              (std::vector<std::string>{
                  "peer link SpeedM: unreadable control frame from 127.0.0.2; connection closed",
                  "out of file descriptors",
                  "something else",
                  "(999 more times within 0 s: peer link SpeedM: unreadable control frame from 127.0.0.2; connection closed)",
                  "(999 more times within 0 s: out of file descriptors)",
              }));
    const std::string heard = capture.text();
    // 1000 rounds of two lines plus "something else" make 2001, so the capture gets the repeats
    // themselves and not the two summary lines.
    EXPECT_EQ(std::count(heard.begin(), heard.end(), '\n'), 2001) << "a test still hears each line";
    qlog::line("out of file descriptors");
    EXPECT_EQ(linesOf(dir / "next.log"), (std::vector<std::string>{"out of file descriptors"})) << "a new file starts afresh";
    qlog::setFile(testenv::root() / "state" / "test.log");
}

TEST(Log, TheFileIsKeptUnderItsSizeWithTheOlderPartBeside) {
    auto dir = testenv::freshDir("logsize");
    constexpr std::uintmax_t limit = 4096;
    qlog::setFile(dir / "s.log", limit);
    // At 22 bytes or more each, 1000 lines need over 22000 bytes, far more than two files of 4096
    // can hold, so the log must roll over repeatedly and discard the oldest part.
    for (int i = 0; i < 1000; ++i) qlog::line("distinct line number " + std::to_string(i));
    EXPECT_LE(std::filesystem::file_size(dir / "s.log"), limit);
    EXPECT_LE(std::filesystem::file_size(dir / "s.log.1"), limit);
    EXPECT_FALSE(std::filesystem::exists(dir / "s.log.2"));
    const auto newest = linesOf(dir / "s.log");
    ASSERT_FALSE(newest.empty());
    EXPECT_EQ(newest.back(), "distinct line number 999");
    // The two parts hold the newest lines, in order, without a gap between them.
    auto older = linesOf(dir / "s.log.1");
    older.insert(older.end(), newest.begin(), newest.end());
    // If the two parts hold 150 lines together, the first must be number 850. A gap or a swapped
    // part then shows as a wrong number in the loop.
    const int first = 1000 - static_cast<int>(older.size());
    for (size_t i = 0; i < older.size(); ++i) EXPECT_EQ(older[i], "distinct line number " + std::to_string(first + int(i)));
    qlog::setFile(testenv::root() / "state" / "test.log");
}

TEST(XdgDirs, FollowEnvironmentAndIgnoreRelativeValues) {
    EXPECT_EQ(xdg::configDir(), testenv::root() / "config" / "quorvex");
    // A relative value counts as unset, so the path falls back to .config under the home
    // directory.
    setenv("XDG_CONFIG_HOME", "relative/path", 1);
    EXPECT_EQ(xdg::configDir(), testenv::root() / "home" / ".config" / "quorvex");
    // setenv changes the whole process, so the value that the first check relies on is put back
    // for the tests that follow.
    setenv("XDG_CONFIG_HOME", (testenv::root() / "config").c_str(), 1);
}

}  // namespace
