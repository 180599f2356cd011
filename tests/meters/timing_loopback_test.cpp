// The clock estimate over two real links on this machine, the start device's link stamping with
// a clock 1000 s ahead: after twelve samples the estimate is within a millisecond of 1000 s, also
// while the link carries as much reliable traffic as it takes; then the timing's own messages.
// And what a start device does on the real link when an invitation is withdrawn, or when it comes
// back from its settings.
#include <gtest/gtest.h>

#include <atomic>
#include <functional>
#include <cstdio>
#include <thread>

#include "meters/divad_protocol.h"
#include "meters/speed_r_session.h"
#include "meters/timing_link.h"
#include "platform/dispatch/clock.h"
#include "platform/dispatch/manual_main_queue.h"
#include "platform/net/link_test_support.h"
#include "platform/net/peer_link_fixture.h"
#include "platform/net/socket_peer_link.h"

namespace meters {
namespace {

using linktest::pumpUntil;

// What a link's end hears on the main queue.
struct LoopbackHeard final : TimingLinkListener {
    int armed = 0;
    std::vector<std::string> infos;
    void infoShown(const std::string& text, bool) override { infos.push_back(text); }
    bool shown(const std::string& text) const { return std::find(infos.begin(), infos.end(), text) != infos.end(); }
    std::vector<std::optional<double>> starts;
    std::vector<std::pair<double, std::string>> results;
    void peerArmed() override {
        ++armed;
        EXPECT_TRUE(starts.empty());  // the arming before the start behind it
    }
    void startReceived(std::optional<double> t, std::optional<double>) override { starts.push_back(t); }
    void resultReceived(double value, const std::string& unit) override { results.emplace_back(value, unit); }
};

// One main queue for the tests here, never destroyed: a link's thread may still post what it saw
// as its link went down after the link is gone, and that must land in a queue that is there.
dispatch::ManualMainQueue& loopbackMain() {
    static dispatch::ManualMainQueue& main = *new dispatch::ManualMainQueue;
    return main;
}

// Waits that a busy machine (or a sanitizer build) may need; each ends as soon as it is met.
constexpr double kLongWait = 30;

// Runs the main queue until `done` holds, its clock moving on 10 ms each round, so that its timers
// (the sync timer, the reconnection) fire while the links work in real time.
bool runTimersUntil(dispatch::ManualMainQueue& main, const std::function<bool()>& done) {
    return pumpUntil(main, [&] {
        main.advance(0.01);
        return done();
    }, kLongWait);
}

TEST(TimingLoopback, TwelveSamplesPutTheClocksWithinAMillisecond) {
    dispatch::ManualMainQueue& main = loopbackMain();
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
            // The samples are taken while the bulk flows, not before it has begun.
            ASSERT_TRUE(linktest::eventually([&] { return bulkSent.load() > 0; }, kLongWait));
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
        const double crossed = dispatch::monotonicNow() - 0.01;
        ASSERT_TRUE(pumpUntil(main, [&] { return start.sendActive(); }));
        ASSERT_TRUE(pumpUntil(main, [&] { return start.sendStart(crossed + 1000); }));
        ASSERT_TRUE(pumpUntil(main, [&] { return finishHeard.starts.size() == 1; }));
        EXPECT_EQ(finishHeard.armed, 1);
        ASSERT_TRUE(finishHeard.starts[0]);
        EXPECT_NEAR(*finishHeard.starts[0], crossed, 0.001);
        ASSERT_TRUE(finish.sendResult(12.345, " km/h"));
        ASSERT_TRUE(pumpUntil(main, [&] { return !startHeard.results.empty(); }));
        EXPECT_EQ(startHeard.results[0], std::make_pair(12.345, std::string(" km/h")));
        finish.tearDownMultipeer();
        start.tearDownMultipeer();
    }
}

// Start device links that remember how many were made, and the newest.
struct CountedLinks {
    net::PeerLinkConfig config;
    std::atomic<int> made{0};
    std::atomic<net::SocketPeerLink*> newest{nullptr};
    net::PeerLinkFactory factory() {
        return [this](const std::string& name, net::PeerEvents events) -> std::unique_ptr<net::PeerLink> {
            auto link = std::make_unique<net::SocketPeerLink>(name, config, std::move(events));
            newest = link.get();
            ++made;
            return link;
        };
    }
};

TEST(TimingLoopback, AWithdrawnInvitationLeavesTheStartDeviceFreeForTheNextFinishDevice) {
    dispatch::ManualMainQueue& main = loopbackMain();
    CountedLinks startLinks{linktest::loopbackConfig(linktest::freeUdpPort())};
    TimingLink::Options options;
    options.reconnectDelay = 0.05;
    LoopbackHeard startHeard, finishHeard;
    TimingLink start(startLinks.factory(), main, startHeard, options);
    TimingLink finish(net::socketPeerLinkFactory(startLinks.config), main, finishHeard, options);
    start.reConnect();
    finish.setUpPP();  // it finds the start device once that advertises
    ASSERT_TRUE(pumpUntil(main, [&] { return finish.syncDisplay().syncEnabled; }, kLongWait));

    // Any host may ask in the finish device's name and go before it is answered (as a finish
    // device that quits at the wrong moment does): the half-made session ends, and says so.
    {
        linktest::RawPeer host(startLinks.newest.load()->sessionPort());
        ASSERT_TRUE(host.connected());
        host.sendFrame(linktest::inviteFrame(kDiravEroviName, linktest::uidOf(7), 9, std::string(32, 'a')));
    }
    ASSERT_TRUE(pumpUntil(main, [&] { return startHeard.shown(kConnectionLostText); }, kLongWait));
    ASSERT_TRUE(runTimersUntil(main, [&] { return startLinks.made.load() == 2 && start.hasRole(); }));

    // A real finish device, looking again, is taken.
    finish.setUpPP();
    ASSERT_TRUE(pumpUntil(main, [&] { return finish.syncDisplay().syncEnabled; }, kLongWait));
    finish.startSync();
    ASSERT_TRUE(pumpUntil(main, [&] { return finish.connected() && start.connected(); }, kLongWait));
    ASSERT_TRUE(runTimersUntil(main, [&] { return finish.samples() >= 1; }));
    finish.tearDownMultipeer();
    start.tearDownMultipeer();
}

TEST(TimingLoopback, AStartSenderBackFromItsSettingsKeepsItsSynchronisedSession) {
    dispatch::ManualMainQueue& main = loopbackMain();
    CountedLinks startLinks{linktest::loopbackConfig(linktest::freeUdpPort())};
    SpeedRSession::Services services;
    services.main = &main;
    services.linkFactory = startLinks.factory();
    services.link.fastInterval = 0.05;
    SpeedRSession start(services);
    SpeedRSettings asStartSender;
    asStartSender.mode = TimingMode::startSender;
    start.useSettings(asStartSender);

    LoopbackHeard finishHeard;
    TimingLink::Options options;
    options.fastInterval = 0.05;
    TimingLink finish(net::socketPeerLinkFactory(startLinks.config), main, finishHeard, options);
    finish.setUpPP();
    ASSERT_TRUE(pumpUntil(main, [&] { return finish.syncDisplay().syncEnabled; }, kLongWait));
    finish.startSync();
    ASSERT_TRUE(runTimersUntil(main, [&] { return finish.samples() >= 3 && start.connected(); }));

    // Back from the settings, Start Sender still chosen: the same link, connected, and the
    // synchronisation goes on.
    start.useSettings(asStartSender);
    const size_t before = finish.samples();
    ASSERT_TRUE(runTimersUntil(main, [&] { return finish.samples() >= before + 3; }));
    EXPECT_EQ(startLinks.made.load(), 1);
    EXPECT_TRUE(start.connected());
    EXPECT_TRUE(finish.connected());
    EXPECT_FALSE(finishHeard.shown(kNotInRangeSenderText));
    finish.tearDownMultipeer();
    start.tearDown();
}

}  // namespace
}  // namespace meters
