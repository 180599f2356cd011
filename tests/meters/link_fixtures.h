#pragma once
// What the tests of the linked devices share: a bounded wait that runs a manual main queue while
// the links work on their own threads, lines collected from several threads, and the quorvex-watch
// companion run as a program of its own.
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <fcntl.h>
#include <functional>
#include <mutex>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <string>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>
#include <vector>

#include "platform/dispatch/manual_main_queue.h"
#include "platform/net/link_test_support.h"

extern char** environ;

namespace meterstest {

using Clock = std::chrono::steady_clock;

using linktest::pumpUntil;

class LockedLines {
public:
    void add(std::string s) {
        std::lock_guard lock(mutex_);
        lines_.push_back(std::move(s));
    }
    std::vector<std::string> get() const {
        std::lock_guard lock(mutex_);
        return lines_;
    }
    bool has(const std::string& s) const {
        std::lock_guard lock(mutex_);
        return std::find(lines_.begin(), lines_.end(), s) != lines_.end();
    }

private:
    mutable std::mutex mutex_;
    std::vector<std::string> lines_;
};

// quorvex-watch runs as a program of its own, fed a script on stdin.
class WatchProcess {
public:
    WatchProcess(const std::string& socket, const std::string& script) {
        int in[2], out[2];
        EXPECT_EQ(::pipe2(in, O_CLOEXEC), 0);
        EXPECT_EQ(::pipe2(out, O_CLOEXEC), 0);
        posix_spawn_file_actions_t actions;
        posix_spawn_file_actions_init(&actions);
        posix_spawn_file_actions_adddup2(&actions, in[0], 0);
        posix_spawn_file_actions_adddup2(&actions, out[1], 1);
        // The companion's own wait limit only ends a wait that fails: a busy machine must not end one
        // that would succeed.
        std::vector<std::string> args = {WATCH_TOOL, "--script", "--socket", socket, "--timeout", "60"};
        std::vector<char*> argv;
        for (auto& a : args) argv.push_back(a.data());
        argv.push_back(nullptr);
        EXPECT_EQ(::posix_spawn(&pid_, WATCH_TOOL, &actions, nullptr, argv.data(), environ), 0);
        posix_spawn_file_actions_destroy(&actions);
        ::close(in[0]);
        ::close(out[1]);
        [[maybe_unused]] auto n = ::write(in[1], script.data(), script.size());
        ::close(in[1]);
        out_ = out[0];
    }
    ~WatchProcess() {
        if (out_ >= 0) ::close(out_);
        if (pid_ > 0 && !reaped_) {
            ::kill(pid_, SIGKILL);
            ::waitpid(pid_, nullptr, 0);
        }
    }
    // Everything it printed, once it has ended (bounded), and its exit status.
    std::pair<std::string, int> finish(double limit = 62) {
        std::string text;
        const auto end = Clock::now() + std::chrono::duration<double>(limit);
        char buffer[1024];
        while (Clock::now() < end) {
            pollfd p{out_, POLLIN, 0};
            if (::poll(&p, 1, 50) <= 0) continue;
            const ssize_t n = ::read(out_, buffer, sizeof buffer);
            if (n <= 0) break;
            text.append(buffer, static_cast<size_t>(n));
        }
        int status = -1;
        if (::waitpid(pid_, &status, 0) == pid_) reaped_ = true;
        return {text, WIFEXITED(status) ? WEXITSTATUS(status) : -1};
    }
    bool running() { return ::waitpid(pid_, nullptr, WNOHANG) == 0; }

private:
    pid_t pid_ = -1;
    int out_ = -1;
    bool reaped_ = false;
};

}  // namespace meterstest
