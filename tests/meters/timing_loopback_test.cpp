// The clock estimate over two real links on this machine, the start device's link stamping with
// a clock 1000 s ahead: after twelve samples the estimate is within a millisecond of 1000 s, also
// while the link carries as much reliable traffic as it takes; then the timing's own messages.
#include <gtest/gtest.h>

#include <atomic>
#include <cstdio>
#include <thread>

#include "meters/timing_link.h"
#include "platform/dispatch/manual_main_queue.h"
#include "platform/net/link_test_support.h"
#include "platform/net/socket_peer_link.h"

namespace meters {
namespace {

using linktest::pumpUntil;

// What a link's end hears on the main queue.
struct LoopbackHeard final : TimingLinkListener {
    int armed = 0;
    std::vector<std::optional<double>> starts;
    std::vector<std::pair<double, std::string>> results;
    void peerArmed() override {
        ++armed;
        EXPECT_TRUE(starts.empty());  // the arming before the start behind it
    }
    void startReceived(std::optional<double> t, std::optional<double>) override { starts.push_back(t); }
    void resultReceived(double value, const std::string& unit) override { results.emplace_back(value, unit); }
};

TEST(TimingLoopback, TwelveSamplesPutTheClocksWithinAMillisecond) {
    // One main queue for both runs, never destroyed: a link's thread may still post what it saw
    // as its link went down after the link is gone, and that must land in a queue that is there.
    static dispatch::ManualMainQueue& main = *new dispatch::ManualMainQueue;
    for (const bool bulk : {false, true}) {
        const net::PeerLinkConfig config = linktest::loopbackConfig(linktest::freeUdpPort());
        net::PeerLinkConfig ahead = config;
        ahead.stampShift = 1000;
        const auto startLinks = net::socketPeerLinkFactory(ahead);
        std::atomic<net::PeerLink*> startRaw{nullptr};
        const net::PeerLinkFactory startFactory = [&](const std::string& name, net::PeerEvents events) {
            auto link = startLinks(name, std::move(events));
            startRaw = link.get();
            return link;
        };
        LoopbackHeard startHeard, finishHeard;
        TimingLink start(startFactory, main, startHeard, {});
        TimingLink finish(net::socketPeerLinkFactory(config), main, finishHeard, {});  // "sync" sent by hand below

        start.reConnect();
        finish.setUpPP();
        ASSERT_TRUE(pumpUntil(main, [&] { return finish.syncDisplay().syncEnabled; }));
        finish.startSync();
        ASSERT_TRUE(pumpUntil(main, [&] { return finish.connected() && start.connected(); }));

        // Bulk: texts of 4000 bytes, as fast as the start device's link takes them.
        std::atomic<bool> stop{false};
        std::atomic<int64_t> bulkSent{0};
        std::thread traffic;
        if (bulk) {
            traffic = std::thread([&] {
                const std::string text(4000, 'x');
                while (!stop.load()) {
                    if (startRaw.load()->send(text, net::SendMode::reliable)) ++bulkSent;
                    else std::this_thread::yield();
                }
            });
        }
        for (int tries = 0; finish.samples() < SyncEstimator::kSamples && tries < 200; ++tries) {
            const size_t before = finish.samples();
            finish.sendSync();
            pumpUntil(main, [&] { return finish.samples() > before; }, 1.0);  // a lost one is tried again
        }
        stop = true;
        if (traffic.joinable()) traffic.join();

        ASSERT_EQ(finish.samples(), SyncEstimator::kSamples) << (bulk ? "with bulk traffic" : "");
        const double error = *finish.clockOffset() - 1000;
        std::printf("loopback%s: offset error %.3f ms, shown error %.3f ms, %lld bulk texts\n",
                    bulk ? " with bulk traffic" : "", error * 1000, finish.syncError() * 1000,
                    static_cast<long long>(bulkSent.load()));
        EXPECT_LT(std::abs(error), 0.001) << (bulk ? "with bulk traffic" : "");
        if (bulk) {
            EXPECT_GT(bulkSent.load(), 0);
        }

        // The timing's own messages, in order, each way: the start put on the finish clock. (A
        // reliable send is refused while the bulk still fills the link's queue: tried until taken.)
        ASSERT_TRUE(pumpUntil(main, [&] { return start.sendActive(); }));
        ASSERT_TRUE(pumpUntil(main, [&] { return start.sendStart(1234.5); }));
        ASSERT_TRUE(pumpUntil(main, [&] { return finishHeard.starts.size() == 1; }));
        EXPECT_EQ(finishHeard.armed, 1);
        ASSERT_TRUE(finishHeard.starts[0]);
        EXPECT_NEAR(*finishHeard.starts[0], 234.5, 0.001);
        ASSERT_TRUE(finish.sendResult(12.345, " km/h"));
        ASSERT_TRUE(pumpUntil(main, [&] { return !startHeard.results.empty(); }));
        EXPECT_EQ(startHeard.results[0], std::make_pair(12.345, std::string(" km/h")));
        finish.tearDownMultipeer();
        start.tearDownMultipeer();
    }
}

}  // namespace
}  // namespace meters
