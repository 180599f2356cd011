// The linked devices' dialogues over real links on this machine: a meter and a remote camera, as
// two instances of the program would run them, and the meter with the quorvex-watch companion.
#include <gtest/gtest.h>

#include <atomic>
#include <mutex>
#include <thread>

#include "meters/remote_cam_link.h"
#include "meters/remote_cam_messages.h"
#include "meters/speed_m_link.h"
#include "meters/watch_dialogue.h"
#include "platform/dispatch/manual_main_queue.h"
#include "platform/dispatch/serial_queue.h"
#include "platform/net/link_test_support.h"
#include "platform/net/peer_link_fixture.h"
#include "platform/net/socket_peer_link.h"
#include "platform/net/unix_watch_link.h"
#include "support/test_env.h"
#include "link_fixtures.h"

namespace meters {
namespace {

using meterstest::LockedLines;
using meterstest::pumpUntil;
using meterstest::WatchProcess;

TEST(LinkedDialogue, TheMetersMeasurementMakesTheRemoteCameraStampItsStill) {
    dispatch::ManualMainQueue main;
    const auto factory = net::socketPeerLinkFactory(linktest::loopbackConfig(linktest::freeUdpPort()));
    LockedLines meterShown, cameraShown, saved;
    std::atomic<int> captures{0};
    std::unique_ptr<RemoteCamLink> camera;
    std::mutex stillsMutex;
    std::vector<std::thread> stills;
    auto closeCamera = [&] {
        std::vector<std::thread> done;
        {
            std::lock_guard lock(stillsMutex);
            done.swap(stills);
        }
        for (auto& t : done) t.join();
        camera.reset();
    };
    SpeedMLink meter(factory, main, [&](const std::string& icon, const std::string& text) { meterShown.add(icon + " " + text); });
    auto openCamera = [&] {
        RemoteCamLink::Camera c;
        c.showConnection = [&](const std::string& t) { cameraShown.add(t); };
        c.directionIndex = [] { return 1; };
        // The capture layer hands the still back on its own thread.
        c.captureStillImage = [&] {
            ++captures;
            std::lock_guard lock(stillsMutex);
            stills.emplace_back([cam = camera.get()] { cam->stillTaken(); });
        };
        c.saveSnap = [&](const std::string& speed, const std::string& date) { saved.add(speed + " | " + date); };
        camera = std::make_unique<RemoteCamLink>(factory, main, c);
        camera->setUpPP();
    };

    meter.connectCam();
    openCamera();
    ASSERT_TRUE(pumpUntil(main, [&] {
        return meterShown.has("camera_green.png Connected\nRemoteCam at 127.0.0.1") && cameraShown.has("Connected");
    }));
    EXPECT_TRUE(cameraShown.has("Found Duroz I"));

    meter.sendMess(resetMessage());
    meter.sendMess(shootMessage(true));
    ASSERT_TRUE(pumpUntil(main, [&] { return captures.load() == 1; }));
    meter.sendMess(speedMessage("42", "km/h", "Quorvex 17 Dec 2026"));
    ASSERT_TRUE(pumpUntil(main, [&] { return !saved.get().empty(); }));
    EXPECT_EQ(saved.get(), (std::vector<std::string>{"42 km/h | Quorvex 17 Dec 2026"}));
    EXPECT_EQ(captures.load(), 1);

    // The camera leaves; the meter shows the drop and advertises again after its delay, and the
    // camera that comes back joins once more.
    closeCamera();
    ASSERT_TRUE(pumpUntil(main, [&] { return meterShown.has("camera_red.png No connection"); }));
    EXPECT_FALSE(meter.linked());
    main.advance(5.0);
    EXPECT_TRUE(meter.linked());
    openCamera();
    ASSERT_TRUE(pumpUntil(main, [&] { return meter.connected() && camera->connected(); }));
    meter.sendMess(speedMessage("50", "km/h", "Quorvex 18 Dec 2026"));
    ASSERT_TRUE(pumpUntil(main, [&] { return saved.get().size() == 2; }));
    EXPECT_EQ(saved.get()[1], "50 km/h | Quorvex 18 Dec 2026");
    // The second drop too is handled on the main queue before the test ends.
    closeCamera();
    ASSERT_TRUE(pumpUntil(main, [&] {
        const auto shown = meterShown.get();
        return std::count(shown.begin(), shown.end(), "camera_red.png No connection") == 2;
    }));
}

// A stranger on the network calls itself "RemoteCam" and joins before the real camera: the meter
// names it with its address, and switching the remote camera off and on lets the real one in.
TEST(LinkedDialogue, AStrangerInTheCamerasPlaceIsNamedAndSwitchedOut) {
    dispatch::ManualMainQueue main;
    auto config = linktest::loopbackConfig(linktest::freeUdpPort());
    config.sessionTimeout = 60;  // the stranger sends no keep-alives
    const auto factory = net::socketPeerLinkFactory(config);
    std::atomic<net::SocketPeerLink*> meterLink{nullptr};
    LockedLines meterShown;
    SpeedMLink meter(
        [&](const std::string& name, net::PeerEvents events) -> std::unique_ptr<net::PeerLink> {
            auto link = std::make_unique<net::SocketPeerLink>(name, config, std::move(events));
            meterLink = link.get();
            return link;
        },
        main, [&](const std::string& icon, const std::string& text) { meterShown.add(icon + " " + text); });
    meter.connectCam();
    {
        // Advertising: a browser hears it.
        linktest::Side watcher;
        watcher.link = std::make_unique<net::SocketPeerLink>("Watcher", config, watcher.events());
        watcher.link->startBrowsing();
        ASSERT_TRUE(watcher.log.waitFor("found SpeedM"));
    }
    linktest::RawPeer stranger(meterLink.load()->sessionPort(), "127.0.0.2");
    ASSERT_TRUE(stranger.connected());
    stranger.sendFrame(linktest::inviteFrame("RemoteCam", linktest::uidOf(7), 9));
    ASSERT_TRUE(stranger.readFrame()) << "the stranger was not taken";
    ASSERT_TRUE(pumpUntil(main, [&] { return meterShown.has("camera_green.png Connected\nRemoteCam at 127.0.0.2"); }));

    // The real camera browses; the meter, taken by the stranger, no longer advertises.
    RemoteCamLink camera(factory, main, RemoteCamLink::Camera{});
    camera.setUpPP();
    meter.tearDownMultipeer();  // the remote camera switched off ...
    EXPECT_TRUE(stranger.closedByPeer()) << "the stranger's session outlived the switch";
    meter.connectCam();  // ... and on
    ASSERT_TRUE(pumpUntil(main, [&] { return meter.connected() && camera.connected(); }));
    ASSERT_TRUE(pumpUntil(main, [&] { return meterShown.get().back() == "camera_green.png Connected\nRemoteCam at 127.0.0.1"; }))
        << meterShown.get().back();
    camera.tearDownMultipeer();
    ASSERT_TRUE(pumpUntil(main, [&] { return meterShown.get().back() == "camera_red.png No connection"; }));
}

// A peer named "SpeedM" that sends detections and speeds nonstop: the remote camera takes one
// still at a time, no more than its budget lets through, saves each still once at most, and keeps
// one screen change waiting on the main queue; a real measurement afterwards is stamped as ever.
TEST(LinkedDialogue, AMeterFloodingTheRemoteCameraGetsBoundedStills) {
    dispatch::ManualMainQueue main;
    const auto factory = net::socketPeerLinkFactory(linktest::loopbackConfig(linktest::freeUdpPort()));
    std::atomic<int> captures{0}, inFlight{0}, mostInFlight{0};
    LockedLines saved;
    std::unique_ptr<RemoteCamLink> camera;
    dispatch::SerialQueue capture("stills");  // the capture layer's own thread
    RemoteCamLink::Camera c;
    c.directionIndex = [] { return 1; };
    c.captureStillImage = [&] {
        ++captures;
        const int now = ++inFlight;
        for (int most = mostInFlight.load(); now > most && !mostInFlight.compare_exchange_weak(most, now);) {
        }
        capture.async([&] {
            --inFlight;
            camera->stillTaken();
        });
    };
    c.saveSnap = [&](const std::string& speed, const std::string& date) { saved.add(speed + " | " + date); };
    camera = std::make_unique<RemoteCamLink>(factory, main, c);
    SpeedMLink meter(factory, main, [](const std::string&, const std::string&) {});
    meter.connectCam();
    camera->setUpPP();
    ASSERT_TRUE(pumpUntil(main, [&] { return meter.connected() && camera->connected(); }));

    const struct {
        const char* what;
        std::string first;
    } floods[] = {{"detections on the still's side", shootMessage(true)}, {"resets", resetMessage()}};
    for (const auto& flood : floods) {
        SCOPED_TRACE(flood.what);
        main.advance(RemoteCamLink::kStillBurst / RemoteCamLink::kStillsPerSecond);  // a full budget
        const int capturesBefore = captures.load();
        const size_t savedBefore = saved.get().size();
        for (int i = 0; i < 5000; ++i) {
            meter.sendMess(flood.first);
            meter.sendMess(speedMessage(std::to_string(i), "km/h", "d"));
        }
        meter.sendMess(speedMessage("last", "km/h", "d"));
        // The main queue is not run meanwhile: what waits there is what the flood left.
        ASSERT_TRUE(linktest::eventually([&] { return camera->speedText() == "last km/h"; }, 4 * linktest::kWaitLimit));
        capture.sync([] {});
        EXPECT_LE(main.pending(), 1u) << "a backlog of screen changes";
        EXPECT_EQ(mostInFlight.load(), 1) << "captures on top of one another";
        EXPECT_LE(captures.load() - capturesBefore, static_cast<int>(RemoteCamLink::kStillBurst));
        EXPECT_GE(captures.load() - capturesBefore, 1);
        EXPECT_LE(saved.get().size() - savedBefore, static_cast<size_t>(captures.load() - capturesBefore));
        main.runDue();
    }

    // A measurement of the real meter, a while later, is stamped on its own still.
    main.advance(RemoteCamLink::kStillBurst / RemoteCamLink::kStillsPerSecond);
    const size_t savedBefore = saved.get().size();
    meter.sendMess(resetMessage());
    meter.sendMess(shootMessage(true));
    meter.sendMess(speedMessage("42", "km/h", "Quorvex 17 Dec 2026"));
    ASSERT_TRUE(pumpUntil(main, [&] { return saved.get().size() == savedBefore + 1; }));
    EXPECT_EQ(saved.get().back(), "42 km/h | Quorvex 17 Dec 2026");
    // The meter's link ends here, on this thread; a camera's drop would end it on its own thread
    // with a call for the main queue still in hand.
    meter.tearDownMultipeer();
    camera->tearDownMultipeer();
    capture.sync([] {});
}

TEST(LinkedDialogue, TheWatchStartsAMeasurementAndShowsItsSpeed) {
    dispatch::ManualMainQueue main;
    const auto socket = testenv::freshDir("watch-dialogue") / "run" / "watch.sock";
    bool tracking = false;
    int presses = 0;
    std::unique_ptr<WatchDialogue> dialogue;
    dialogue = std::make_unique<WatchDialogue>(net::unixWatchLinkFactory(socket), main, [&] {
        ++presses;
        tracking = !tracking;
        dialogue->sendStart(tracking);
    });
    dialogue->checkWatch();
    EXPECT_FALSE(dialogue->watch());

    WatchProcess watch(socket.string(), "start\nwait start 1\nsend {\"command\":\"reboot\"}\nwait speed\n");
    ASSERT_TRUE(pumpUntil(main, [&] { return presses == 1; }));
    EXPECT_TRUE(dialogue->watch());
    dialogue->sendSpeed(42.5f);
    const auto [printed, status] = watch.finish();
    EXPECT_EQ(status, 0) << printed;
    EXPECT_EQ(printed, "joined\nstart 1\nspeed 42.5\n");
    // The companion's leaving is read after everything it sent before.
    ASSERT_TRUE(pumpUntil(main, [&] { return !dialogue->watch(); })) << "the companion left";
    main.runDue();
    EXPECT_EQ(presses, 1) << "other commands are ignored";
}

TEST(LinkedDialogue, TheWatchToolSaysWhenItCannotJoinOrAWaitTimesOut) {
    {
        WatchProcess watch((testenv::freshDir("no-meter") / "watch.sock").string(), "start\n");
        EXPECT_EQ(watch.finish().second, 2);
    }
    dispatch::ManualMainQueue main;
    const auto socket = testenv::freshDir("quiet-meter") / "run" / "watch.sock";
    auto dialogue = std::make_unique<WatchDialogue>(net::unixWatchLinkFactory(socket), main, [] {});
    dialogue->checkWatch();
    WatchProcess watch(socket.string(), "wait speed\n");
    ASSERT_TRUE(pumpUntil(main, [&] { return dialogue->watch(); }));
    dialogue.reset();  // the meter leaves while the companion waits
    const auto [printed, status] = watch.finish();
    EXPECT_EQ(status, 1);
    EXPECT_EQ(printed, "joined\nleft\n");
}

TEST(LinkedDialogue, TheWatchToolSaysJoinedOnlyOnceTheMeterTookIt) {
    dispatch::ManualMainQueue main;
    const auto socket = testenv::freshDir("taken-meter") / "run" / "watch.sock";
    auto dialogue = std::make_unique<WatchDialogue>(net::unixWatchLinkFactory(socket), main, [] {});
    dialogue->checkWatch();
    WatchProcess first(socket.string(), "wait speed\n");
    ASSERT_TRUE(pumpUntil(main, [&] { return dialogue->watch(); }));
    {
        // The meter has a companion: a second one is turned away and never says it joined.
        WatchProcess second(socket.string(), "start\n");
        const auto [printed, status] = second.finish();
        EXPECT_EQ(status, 2);
        EXPECT_EQ(printed, "");
    }
    dialogue->sendSpeed(7.5f);
    const auto [printed, status] = first.finish();
    EXPECT_EQ(status, 0);
    EXPECT_EQ(printed, "joined\nspeed 7.5\n");
}

}  // namespace
}  // namespace meters
