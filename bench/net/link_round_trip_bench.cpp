// The unreliable round trip through two peer links on loopback against raw UDP between two
// sockets, side by side in one run, alone and beside reliable bulk traffic (8 MB rounds sent one
// after the other through the links while the round trips are timed). Each round trip is timed
// on the caller's thread, so the link's numbers include handing the message to its thread and
// back; the counters give the median and the 99th percentile in microseconds.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <memory>
#include <mutex>
#include <thread>
#include <vector>

#include <sys/socket.h>

#include "platform/net/peer_link_config.h"
#include "platform/net/socket_peer_link.h"
#include "platform/net/sockets.h"

namespace {

using Clock = std::chrono::steady_clock;
constexpr size_t kBulkBytes = 8 << 20;
constexpr size_t kBulkMessage = 4000;

uint16_t unusedUdpPort() {
    net::Fd fd(::socket(AF_INET, SOCK_DGRAM, 0));
    const auto any = net::ipv4Address("127.0.0.1", 0);
    ::bind(fd.get(), reinterpret_cast<const sockaddr*>(&*any), sizeof *any);
    return net::portOf(fd.get());
}

// The last message a side heard, waited on by the timing thread.
struct Mailbox {
    std::mutex mutex;
    std::condition_variable changed;
    std::string text;
    uint64_t count = 0;
    void put(const std::string& t) {
        {
            std::lock_guard lock(mutex);
            text = t;
            ++count;
        }
        changed.notify_all();
    }
    bool waitFor(const std::string& t) {
        std::unique_lock lock(mutex);
        return changed.wait_for(lock, std::chrono::seconds(5), [&] { return text == t; });
    }
};

// Two links in one session: `echo` answers every datagram to the sender; `bulk` bytes arrive at it.
struct LinkPair {
    Mailbox found, answers;
    std::atomic<size_t> bulkReceived{0};
    std::unique_ptr<net::SocketPeerLink> caller, echo;
    net::PeerId echoId;

    LinkPair() {
        net::PeerLinkConfig config;
        config.beaconAddress = "127.255.255.255";
        config.beaconPort = unusedUdpPort();
        config.bindAddress = "127.0.0.1";
        config.beaconInterval = 0.02;
        net::PeerEvents e;
        e.invitation = [](const net::PeerId&, std::function<void(bool)> answer) { answer(true); };
        e.received = [this](const net::PeerId&, const std::string& text) { bulkReceived += text.size(); };
        e.datagram = [this](const net::PeerId& from, const net::Datagram& d) { echo->sendTo(from, d.text); };
        echo = std::make_unique<net::SocketPeerLink>("Echo", config, e);
        net::PeerEvents c;
        c.found = [this](const net::PeerId& p) {
            echoId = p;
            found.put("found");
        };
        c.stateChanged = [this](const net::PeerId&, net::PeerState s) {
            if (s == net::PeerState::connected) found.put("connected");
        };
        c.datagram = [this](const net::PeerId&, const net::Datagram& d) { answers.put(d.text); };
        caller = std::make_unique<net::SocketPeerLink>("Caller", config, c);
        echo->startAdvertising();
        caller->startBrowsing();
        found.waitFor("found");
        caller->invite(echoId, 5.0);
        found.waitFor("connected");
        // The echo side is in the session a moment before the caller hears so.
        while (echo->connectedPeers().empty()) std::this_thread::yield();
    }
};

LinkPair& linkPair() {
    static LinkPair* pair = new LinkPair();  // kept to the end: its threads outlive the benchmarks
    return *pair;
}

// Sends 8 MB rounds through the links while it lives, as fast as the links take them.
class Bulk {
public:
    explicit Bulk(bool on) {
        if (!on) return;
        thread_ = std::thread([this] {
            const std::string message(kBulkMessage, 'b');
            while (!stop_.load()) {
                for (size_t sent = 0; sent < kBulkBytes && !stop_.load();) {
                    if (linkPair().caller->send(message, net::SendMode::reliable)) sent += message.size();
                    else std::this_thread::sleep_for(std::chrono::microseconds(200));  // back-pressure
                }
            }
        });
    }
    ~Bulk() {
        stop_ = true;
        if (thread_.joinable()) thread_.join();
    }

private:
    std::atomic<bool> stop_{false};
    std::thread thread_;
};

void report(benchmark::State& state, std::vector<double>& micros, size_t bulkBefore) {
    state.counters["bulk_MB"] = static_cast<double>(linkPair().bulkReceived.load() - bulkBefore) / 1e6;
    if (micros.empty()) return;
    std::sort(micros.begin(), micros.end());
    state.counters["median_us"] = micros[micros.size() / 2];
    state.counters["p99_us"] = micros[std::min(micros.size() - 1, micros.size() * 99 / 100)];
    state.counters["max_us"] = micros.back();
}

void BM_LinkRoundTrip(benchmark::State& state) {
    LinkPair& pair = linkPair();
    const size_t bulkBefore = pair.bulkReceived.load();
    Bulk bulk(state.range(0) != 0);
    std::vector<double> micros;
    uint64_t n = 0;
    for (auto _ : state) {
        const std::string text = "sync#" + std::to_string(++n);
        const auto start = Clock::now();
        pair.caller->sendTo(pair.echoId, text);
        if (!pair.answers.waitFor(text)) {
            state.SkipWithError("no answer within 5 s");
            break;
        }
        micros.push_back(std::chrono::duration<double, std::micro>(Clock::now() - start).count());
    }
    report(state, micros, bulkBefore);
}

void BM_RawUdpRoundTrip(benchmark::State& state) {
    const size_t bulkBefore = linkPair().bulkReceived.load();  // the bulk traffic runs through the links
    Bulk bulk(state.range(0) != 0);
    net::Fd a(::socket(AF_INET, SOCK_DGRAM, 0)), b(::socket(AF_INET, SOCK_DGRAM, 0));
    const auto any = net::ipv4Address("127.0.0.1", 0);
    ::bind(a.get(), reinterpret_cast<const sockaddr*>(&*any), sizeof *any);
    ::bind(b.get(), reinterpret_cast<const sockaddr*>(&*any), sizeof *any);
    const auto toB = net::ipv4Address("127.0.0.1", net::portOf(b.get()));
    std::atomic<bool> stop{false};
    std::thread echo([&] {
        char buffer[2048];
        timeval tv{0, 100 * 1000};
        ::setsockopt(b.get(), SOL_SOCKET, SO_RCVTIMEO, &tv, sizeof tv);
        while (!stop.load()) {
            sockaddr_in from{};
            socklen_t len = sizeof from;
            const ssize_t got = ::recvfrom(b.get(), buffer, sizeof buffer, 0, reinterpret_cast<sockaddr*>(&from), &len);
            if (got <= 0) continue;
            ::sendto(b.get(), buffer, static_cast<size_t>(got), 0, reinterpret_cast<sockaddr*>(&from), len);
        }
    });
    std::vector<double> micros;
    char buffer[2048];
    uint64_t n = 0;
    for (auto _ : state) {
        const std::string text = "sync#" + std::to_string(++n);
        const auto start = Clock::now();
        ::sendto(a.get(), text.data(), text.size(), 0, reinterpret_cast<const sockaddr*>(&*toB), sizeof *toB);
        ::recv(a.get(), buffer, sizeof buffer, 0);
        micros.push_back(std::chrono::duration<double, std::micro>(Clock::now() - start).count());
    }
    stop = true;
    echo.join();
    report(state, micros, bulkBefore);
}

}  // namespace

// Argument: 0 alone, 1 beside the bulk traffic.
BENCHMARK(BM_RawUdpRoundTrip)->Arg(0)->Arg(1)->Iterations(3000)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_LinkRoundTrip)->Arg(0)->Arg(1)->Iterations(3000)->Unit(benchmark::kMicrosecond);
