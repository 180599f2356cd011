#pragma once
// Shared by the link tests: a record of events that tests wait on (bounded, waking as soon as the
// awaited event is there), loopback settings with short times, and a raw peer that speaks the
// wire by hand so tests can send what a real link never would.
#include <arpa/inet.h>
#include <chrono>
#include <condition_variable>
#include <functional>
#include <mutex>
#include <netinet/in.h>
#include <optional>
#include <string>
#include <sys/socket.h>
#include <thread>
#include <unistd.h>
#include <vector>

#include "platform/dispatch/manual_main_queue.h"
#include "platform/net/frames.h"
#include "platform/net/peer_link.h"
#include "platform/net/peer_link_config.h"
#include "platform/net/sockets.h"

namespace linktest {

// Upper bound for any wait; waits end as soon as what they wait for has happened.
inline constexpr double kWaitLimit = 5.0;

// Lines of text appended from any thread, waited on from the test.
class EventLog {
public:
    void add(std::string line) {
        {
            std::lock_guard lock(mutex_);
            lines_.push_back(std::move(line));
        }
        changed_.notify_all();
    }
    std::vector<std::string> lines() const {
        std::lock_guard lock(mutex_);
        return lines_;
    }
    size_t count(const std::string& line) const {
        std::lock_guard lock(mutex_);
        size_t n = 0;
        for (const auto& l : lines_) n += l == line;
        return n;
    }
    bool has(const std::string& line) const { return count(line) > 0; }
    // Waits until `done` holds for the lines, at most `limit` seconds.
    bool waitFor(const std::function<bool(const std::vector<std::string>&)>& done, double limit = kWaitLimit) const {
        std::unique_lock lock(mutex_);
        return changed_.wait_for(lock, std::chrono::duration<double>(limit), [&] { return done(lines_); });
    }
    bool waitFor(const std::string& line, size_t times = 1, double limit = kWaitLimit) const {
        return waitFor(
            [&](const std::vector<std::string>& ls) {
                size_t n = 0;
                for (const auto& l : ls) n += l == line;
                return n >= times;
            },
            limit);
    }

private:
    mutable std::mutex mutex_;
    mutable std::condition_variable changed_;
    std::vector<std::string> lines_;
};

// Runs the main queue until `done` holds; the links work in real time on their own threads, so
// this waits in real time, bounded, and returns as soon as `done` holds.
inline bool pumpUntil(dispatch::ManualMainQueue& main, const std::function<bool()>& done, double limit = kWaitLimit) {
    const auto end = std::chrono::steady_clock::now() + std::chrono::duration<double>(limit);
    while (!done()) {
        if (std::chrono::steady_clock::now() > end) return false;
        main.runDue();
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    return true;
}

// A UDP port that nothing uses now (each test gets its own beacon port, so tests running side by
// side do not hear each other).
inline uint16_t freeUdpPort() {
    net::Fd fd(::socket(AF_INET, SOCK_DGRAM, 0));
    auto any = net::ipv4Address("0.0.0.0", 0);
    ::bind(fd.get(), reinterpret_cast<const sockaddr*>(&*any), sizeof *any);
    return net::portOf(fd.get());
}

inline net::PeerLinkConfig loopbackConfig(uint16_t beaconPort) {
    net::PeerLinkConfig c;
    c.beaconAddress = "127.255.255.255";
    c.beaconPort = beaconPort;
    c.bindAddress = "127.0.0.1";
    // Short where a test waits for it to pass; the time-outs that end sessions are kept long
    // enough that a busy machine (or a sanitizer build) does not end one by accident. Tests of
    // those time-outs shorten them themselves.
    c.beaconInterval = 0.02;
    c.peerLostAfter = 2.0;
    c.keepaliveInterval = 0.05;
    c.sessionTimeout = 3.0;
    c.handshakeTimeout = 3.0;
    return c;
}

inline std::string stateName(net::PeerState s) {
    switch (s) {
    case net::PeerState::notConnected: return "notConnected";
    case net::PeerState::connecting: return "connecting";
    case net::PeerState::connected: return "connected";
    }
    return "?";
}

// A TCP client that writes and reads frames by hand, with bounded reads; from another loopback
// address (127.0.0.2, ...) when `from` names one.
class RawPeer {
public:
    explicit RawPeer(uint16_t port, const std::string& from = {}) : fd_(::socket(AF_INET, SOCK_STREAM, 0)) {
        if (!from.empty()) {
            const auto at = net::ipv4Address(from, 0);
            if (!at || ::bind(fd_.get(), reinterpret_cast<const sockaddr*>(&*at), sizeof *at) != 0) return;
        }
        auto to = net::ipv4Address("127.0.0.1", port);
        connected_ = ::connect(fd_.get(), reinterpret_cast<const sockaddr*>(&*to), sizeof *to) == 0;
        timeval tv{0, 200 * 1000};
        ::setsockopt(fd_.get(), SOL_SOCKET, SO_RCVTIMEO, &tv, sizeof tv);
    }
    bool connected() const { return connected_; }
    void sendBytes(const std::string& bytes) { ::send(fd_.get(), bytes.data(), bytes.size(), MSG_NOSIGNAL); }
    void sendFrame(const std::string& body) { sendBytes(net::frame(body)); }
    // True once the other side has closed the connection (read returns 0 or an error), within the limit.
    bool closedByPeer(double limit = kWaitLimit) {
        const auto end = std::chrono::steady_clock::now() + std::chrono::duration<double>(limit);
        char buffer[4096];
        while (std::chrono::steady_clock::now() < end) {
            const ssize_t n = ::recv(fd_.get(), buffer, sizeof buffer, 0);
            if (n == 0) return true;
            if (n < 0 && errno != EAGAIN && errno != EWOULDBLOCK && errno != EINTR) return true;
            if (n > 0) reader_.feed(buffer, static_cast<size_t>(n));
        }
        return false;
    }
    // The next frame's body, within the limit.
    std::optional<std::string> readFrame(double limit = kWaitLimit) {
        const auto end = std::chrono::steady_clock::now() + std::chrono::duration<double>(limit);
        char buffer[4096];
        while (std::chrono::steady_clock::now() < end) {
            if (auto body = reader_.next()) return body;
            const ssize_t n = ::recv(fd_.get(), buffer, sizeof buffer, 0);
            if (n == 0) return std::nullopt;
            if (n > 0) reader_.feed(buffer, static_cast<size_t>(n));
        }
        return std::nullopt;
    }

private:
    net::Fd fd_;
    bool connected_ = false;
    net::FrameReader reader_{1 << 20};
};

// Waits until the captured log holds `fragment`, at most `limit` seconds.
template <typename Capture>
bool waitForLog(const Capture& log, const std::string& fragment, double limit = kWaitLimit) {
    const auto end = std::chrono::steady_clock::now() + std::chrono::duration<double>(limit);
    while (!log.contains(fragment)) {
        if (std::chrono::steady_clock::now() > end) return false;
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    return true;
}

// Waits until `done()` is true, asking again and again, at most `limit` seconds.
inline bool eventually(const std::function<bool()>& done, double limit = kWaitLimit) {
    const auto end = std::chrono::steady_clock::now() + std::chrono::duration<double>(limit);
    while (!done()) {
        if (std::chrono::steady_clock::now() > end) return false;
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    return true;
}

inline void sendDatagram(const std::string& host, uint16_t port, const std::string& bytes) {
    net::Fd fd(::socket(AF_INET, SOCK_DGRAM, 0));
    const int one = 1;
    ::setsockopt(fd.get(), SOL_SOCKET, SO_BROADCAST, &one, sizeof one);
    auto to = net::ipv4Address(host, port);
    ::sendto(fd.get(), bytes.data(), bytes.size(), 0, reinterpret_cast<const sockaddr*>(&*to), sizeof *to);
}

}  // namespace linktest
