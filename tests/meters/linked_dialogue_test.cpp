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
#include "platform/net/link_test_support.h"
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
    ASSERT_TRUE(pumpUntil(main, [&] { return meterShown.has("camera_green.png Connected") && cameraShown.has("Connected"); }));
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
