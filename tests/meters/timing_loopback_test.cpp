// The clock estimate over two real links on this machine, the start device's link stamping with
// a clock 1000 s ahead: after twelve samples the estimate is within a millisecond of 1000 s, also
// while the link carries as much reliable traffic as it takes.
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

TEST(TimingLoopback, TwelveSamplesPutTheClocksWithinAMillisecond) {
    for (const bool bulk : {false, true}) {
        dispatch::ManualMainQueue main;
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
        TimingLinkListener quiet;
        TimingLink start(startFactory, main, quiet, {});
        TimingLink finish(net::socketPeerLinkFactory(config), main, quiet, {});  // "sync" sent by hand below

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
        finish.tearDownMultipeer();
        start.tearDownMultipeer();
    }
}

}  // namespace
}  // namespace meters
