// quorvex-watch: stands in for the watch. It joins the meter's watch link, prints what the meter
// sends and sends the start/stop command.
//
//   quorvex-watch [--socket PATH] [--script] [--timeout SECONDS]
//
// Commands, one a line on stdin: "start" (or "stop": the meter's start/stop toggle), "send <json
// object>", "quit", and with --script "wait <text>": wait until a printed line begins with <text>
// (lines printed since the last wait count), at most --timeout seconds (default 10).
// Printed lines: "joined" (once the meter has taken this companion), "start 1", "start 0",
// "speed <value>", "message <json>", "left".
// Exit status: 0 done, 1 a wait timed out or the meter left during one, 2 could not join (no
// meter, a meter of another user, or one that has a companion already).
#include <cerrno>
#include <chrono>
#include <cstring>
#include <deque>
#include <iostream>
#include <poll.h>
#include <string>
#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

#include "platform/net/frames.h"
#include "platform/net/sockets.h"
#include "platform/net/watch_link.h"
#include "watch_companion.h"

namespace {

struct Options {
    std::string socket = net::defaultWatchSocketPath().string();
    bool script = false;
    double timeout = 10;
};

// An option that needs a value but comes last matches neither branch and ends as a usage error.
bool parseOptions(int argc, char** argv, Options& o) {
    for (int i = 1; i < argc; ++i) {
        const std::string a = argv[i];
        if (a == "--script") {
            o.script = true;
        } else if (a == "--socket" && i + 1 < argc) {
            o.socket = argv[++i];
        } else if (a == "--timeout" && i + 1 < argc) {
            char* end = nullptr;
            o.timeout = std::strtod(argv[++i], &end);
            // Refuses trailing text such as "10s", and through the negated test zero, negative
            // numbers and NaN.
            if (*end != '\0' || !(o.timeout > 0)) return false;
        } else {
            return false;
        }
    }
    return true;
}

// Holds one connection to the meter and runs in a single thread. pump is the one place that reads
// stdin, and after the join the one that reads the socket; it fills commands_ and printed_, which
// run and waitFor empty.
class Companion {
public:
    explicit Companion(const Options& o) : options_(o) {}

    int run() {
        sockaddr_un address{};
        address.sun_family = AF_UNIX;
        // The path needs room for its terminating null, so a length equal to the array's size is
        // already too long for the strcpy below.
        if (options_.socket.size() >= sizeof address.sun_path) return fail("socket path too long", 2);
        std::strcpy(address.sun_path, options_.socket.c_str());
        meter_ = net::Fd(::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0));
        if (::connect(meter_.get(), reinterpret_cast<const sockaddr*>(&address), sizeof address) != 0)
            return fail("no meter at " + options_.socket + ": " + net::systemError(), 2);
        ucred peer{};
        socklen_t len = sizeof peer;
        // The kernel supplies the peer's user id, so it doesn't rest on anything the other program
        // says. The check comes before the first message is sent.
        if (::getsockopt(meter_.get(), SOL_SOCKET, SO_PEERCRED, &peer, &len) != 0 || peer.uid != ::geteuid())
            return fail("the program at " + options_.socket + " belongs to another user", 2);
        sendMessage(net::Json{{net::kWatchJoinKey, true}});
        if (const int status = awaitJoined(); status != 0) return status;
        show("joined");
        if (!options_.script)
            std::cerr << "Type start (or stop) to start or stop a measurement, quit to leave.\n";
        // Queued commands run before the end conditions are looked at, so a script piped in whole
        // is still carried out after stdin has closed.
        for (;;) {
            while (!commands_.empty()) {
                // A copy, because waitFor pumps and may add to commands_ while the line is in use.
                const std::string line = commands_.front();
                // Without --script a wait line falls through to commandMessage, which doesn't know
                // it, and is reported as not sent.
                if (line.rfind("wait ", 0) == 0 && options_.script) {
                    if (!waitFor(line.substr(5))) return 1;
                    commands_.pop_front();
                    continue;
                }
                commands_.pop_front();
                if (line == "quit") return 0;
                if (line.empty()) continue;
                if (const auto message = watch::commandMessage(line)) {
                    sendMessage(*message);
                } else {
                    std::cerr << "not sent (an unknown command, or a message over " << net::kMaxWatchMessageBytes
                              << " bytes): " << line.substr(0, 80) << "\n";
                }
            }
            if (stdinClosed_ || !meter_.valid()) return 0;
            // No time limit here: the program sleeps until the meter or stdin has something.
            if (!pump(-1)) return 0;
        }
    }

private:
    int fail(const std::string& why, int status) {
        std::cerr << "quorvex-watch: " << why << "\n";
        return status;
    }

    // Each line goes out flushed, so a program reading the pipe sees it at once, and is also
    // queued for waitFor to match.
    void show(const std::string& line) {
        std::cout << line << std::endl;
        printed_.push_back(line);
    }

    // The meter's answer to the join, at most --timeout seconds.
    int awaitJoined() {
        // One deadline for the whole answer, so a reply arriving in pieces doesn't restart the
        // timeout.
        const auto end = std::chrono::steady_clock::now() + std::chrono::duration<double>(options_.timeout);
        char buffer[4096];
        for (;;) {
            // The first complete message decides: anything but the joined answer ends the attempt.
            if (auto body = reader_.next()) {
                const auto message = net::parseJson(*body, net::kMaxWatchMessageBytes);
                if (message && message->is_object() && net::isWatchJoined(*message)) return 0;
                return fail("the meter did not take this companion", 2);
            }
            const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(end - std::chrono::steady_clock::now());
            pollfd fd{meter_.get(), POLLIN, 0};
            if (left.count() <= 0 || ::poll(&fd, 1, static_cast<int>(left.count())) == 0)
                return fail("the meter did not answer in time", 2);
            const ssize_t n = ::recv(meter_.get(), buffer, sizeof buffer, 0);
            if (n <= 0) return fail("the meter turned this companion away (it has one already)", 2);
            reader_.feed(buffer, static_cast<size_t>(n));
            if (reader_.overLimit()) return fail("the meter sent a message over the limit", 2);
        }
    }

    // Uses up printed lines through the first match and leaves later ones for the next wait. With
    // "joined", "start 1", "speed 3" queued, waiting for "start" drops the first two, and a
    // following wait for "speed" succeeds at once.
    bool waitFor(const std::string& prefix) {
        const auto end = std::chrono::steady_clock::now() + std::chrono::duration<double>(options_.timeout);
        for (;;) {
            while (!printed_.empty()) {
                const bool hit = printed_.front().rfind(prefix, 0) == 0;
                printed_.pop_front();
                if (hit) return true;
            }
            const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(end - std::chrono::steady_clock::now());
            // Tested only after the queue is empty, so "wait left" succeeds even though the meter
            // is gone by the time that line is queued.
            if (left.count() <= 0 || !meter_.valid()) {
                std::cerr << "quorvex-watch: no line \"" << prefix << "\" " << (meter_.valid() ? "in time" : "before the meter left")
                          << "\n";
                return false;
            }
            // May return early for stdin input or an unrelated message; the loop then looks again
            // with the time that remains.
            pump(static_cast<int>(left.count()));
        }
    }

    // Does nothing once the meter has left, so remaining script lines can still run. MSG_NOSIGNAL
    // keeps a write to a closed connection from ending the process with SIGPIPE.
    void sendMessage(const net::Json& message) {
        if (!meter_.valid()) return;
        const std::string bytes = net::frame(message.dump());
        ::send(meter_.get(), bytes.data(), bytes.size(), MSG_NOSIGNAL);
    }

    // Waits for input from the meter or stdin; false once neither can give more.
    bool pump(int timeoutMs) {
        // poll ignores a negative descriptor. A stdin at its end would otherwise report ready
        // every time and turn the loop into a busy one.
        pollfd fds[2] = {{meter_.get(), POLLIN, 0}, {stdinClosed_ ? -1 : 0, POLLIN, 0}};
        if (!meter_.valid() && stdinClosed_) return false;
        // An interrupted poll leaves both revents at zero, so the call falls through, reads
        // nothing and returns true.
        if (::poll(fds, 2, timeoutMs) < 0 && errno != EINTR) return false;
        char buffer[4096];
        // Any event counts, not just POLLIN: on a hangup or error recv returns zero or less, which
        // is handled as the meter leaving.
        if (fds[0].revents != 0) {
            const ssize_t n = ::recv(meter_.get(), buffer, sizeof buffer, 0);
            if (n <= 0) {
                meter_.reset();
                show("left");
            } else {
                reader_.feed(buffer, static_cast<size_t>(n));
                // One read may complete several messages or none; the reader keeps an unfinished
                // one for the next call.
                while (auto body = reader_.next()) {
                    const auto message = net::parseJson(*body, net::kMaxWatchMessageBytes);
                    if (message && message->is_object()) show(watch::displayLine(*message));
                }
                // A message over the limit ends the connection, after the complete messages before
                // it have been shown.
                if (reader_.overLimit()) {
                    meter_.reset();
                    show("left");
                }
            }
        }
        if (fds[1].revents != 0) {
            const ssize_t n = ::read(0, buffer, sizeof buffer);
            if (n <= 0) {
                stdinClosed_ = true;
                // A last line without a newline still counts as a command.
                if (!partial_.empty()) commands_.push_back(partial_);
                partial_.clear();
            } else {
                partial_.append(buffer, static_cast<size_t>(n));
                // Reads needn't end at line ends: "sta" followed by "rt\nquit\n" gives "start" and
                // "quit", with nothing left in partial_.
                for (size_t nl; (nl = partial_.find('\n')) != std::string::npos;) {
                    std::string line = partial_.substr(0, nl);
                    // Accepts input with Windows line ends, where "quit\r" would otherwise not
                    // match.
                    if (!line.empty() && line.back() == '\r') line.pop_back();
                    commands_.push_back(line);
                    partial_.erase(0, nl + 1);
                }
            }
        }
        return true;
    }

    Options options_;
    net::Fd meter_;
    net::FrameReader reader_{net::kMaxWatchMessageBytes};
    std::deque<std::string> commands_;
    // Lines shown but not yet used up by a wait.
    std::deque<std::string> printed_;
    std::string partial_;
    bool stdinClosed_ = false;
};

}  // namespace

int main(int argc, char** argv) {
    Options options;
    if (!parseOptions(argc, argv, options)) {
        std::cerr << "usage: quorvex-watch [--socket PATH] [--script] [--timeout SECONDS]\n";
        return 2;
    }
    return Companion(options).run();
}
