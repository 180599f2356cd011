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
    qlog::setFile(dir / "sub" / "q.log");
    qlog::Capture capture;
    qlog::line("Hittar inte kameran");
    EXPECT_TRUE(capture.contains("Hittar inte"));
    EXPECT_NE(testenv::readFile(dir / "sub" / "q.log").find("Hittar inte kameran\n"), std::string::npos);
}

TEST(Log, UnwritableFileStillLogsToStderrAndCapture) {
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
    EXPECT_EQ(count, 800);
}

TEST(XdgDirs, FollowEnvironmentAndIgnoreRelativeValues) {
    EXPECT_EQ(xdg::configDir(), testenv::root() / "config" / "quorvex");
    setenv("XDG_CONFIG_HOME", "relative/path", 1);
    EXPECT_EQ(xdg::configDir(), testenv::root() / "home" / ".config" / "quorvex");
    setenv("XDG_CONFIG_HOME", (testenv::root() / "config").c_str(), 1);
}

}  // namespace
