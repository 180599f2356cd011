// Two peer links on loopback: discovery, invitations, the session's reliable and unreliable
// messages, drops and reconnection, and outside input that must not disturb the good peer.
#include <gtest/gtest.h>

#include <atomic>
#include <memory>
#include <random>

#include "platform/core/log.h"
#include "platform/net/peer_link_fixture.h"

namespace net {
namespace {

using linktest::EventLog;
using linktest::RawPeer;
using linktest::Side;
using linktest::stateName;

// Brings up one pair through connectPair and then reads both logs, so each end is checked from its
// own side: the meter was asked, and the camera found, connected and can list nothing extra.
TEST_F(PeerLinkTest, FoundPeerIsInvitedAndBothEndsSeeTheSessionComeUp) {
    Side meter, camera;
    connectPair(meter, camera);
    // The meter is the invited end: the log line names who sent the invitation, so the camera is
    // the inviter here.
    EXPECT_TRUE(meter.log.has("invited RemoteCam"));
    EXPECT_EQ(camera.log.count("found SpeedM"), 1u) << "repeated beacons report the peer once";
    // The uid the camera learned from the beacon must be the one the meter's link gives itself,
    // since names alone need not be unique.
    EXPECT_EQ(camera.foundPeer("SpeedM").uid, meter.link->self().uid);
    EXPECT_NE(meter.link->self().uid, camera.link->self().uid);
    // The inviter goes through connecting; the accepting side says connecting before connected.
    const auto c = camera.log.lines();
    // Positions of the first occurrences are compared. A missing "connecting" line gives end(),
    // which is not before anything, so the check fails then too.
    EXPECT_LT(std::find(c.begin(), c.end(), "state SpeedM connecting"), std::find(c.begin(), c.end(), "state SpeedM connected"));
    ASSERT_EQ(meter.link->connectedPeers().size(), 1u);
    EXPECT_EQ(meter.link->connectedPeers()[0].displayName, "RemoteCam");
}

// Sends 300 messages each way, interleaved, so both directions are busy at once. Order,
// completeness and absence of duplicates are all checked from the logs afterwards.
TEST_F(PeerLinkTest, ReliableMessagesArriveAllAndInOrderBothWays) {
    Side meter, camera;
    connectPair(meter, camera);
    constexpr int kCount = 300;
    for (int i = 0; i < kCount; ++i) {
        // send returning true only says the message was taken; its arrival is proved later from
        // the other side's log.
        ASSERT_TRUE(meter.link->send("shoot#" + std::to_string(i), SendMode::reliable));
        ASSERT_TRUE(camera.link->send("ack#" + std::to_string(i), SendMode::reliable));
    }
    // Picks out the lines that start with prefix and cuts the prefix off, leaving other events
    // aside: "from SpeedM: shoot#7" gives "shoot#7", while a state line is skipped. The log order
    // is kept.
    auto received = [](const EventLog& log, const std::string& prefix) {
        std::vector<std::string> got;
        for (const auto& l : log.lines())
            if (l.rfind(prefix, 0) == 0) got.push_back(l.substr(prefix.size()));
        return got;
    };
    // Messages arrive in order, so once number 299 is logged the earlier ones must be there as
    // well and the log can be read without further waiting.
    ASSERT_TRUE(camera.log.waitFor("from SpeedM: shoot#" + std::to_string(kCount - 1)));
    ASSERT_TRUE(meter.log.waitFor("from RemoteCam: ack#" + std::to_string(kCount - 1)));
    const auto shots = received(camera.log, "from SpeedM: ");
    const auto acks = received(meter.log, "from RemoteCam: ");
    // Exactly 300 is required: fewer means a loss, more a duplicate. It is an ASSERT because the
    // loop below indexes both vectors up to 299.
    ASSERT_EQ(shots.size(), size_t{kCount});
    ASSERT_EQ(acks.size(), size_t{kCount});
    for (int i = 0; i < kCount; ++i) {
        EXPECT_EQ(shots[i], "shoot#" + std::to_string(i));
        EXPECT_EQ(acks[i], "ack#" + std::to_string(i));
    }
}

// Four threads share one link without any lock of their own, so send itself has to keep the frames
// from mixing on the stream.
TEST_F(PeerLinkTest, SendsFromManyThreadsAreEachDeliveredWhole) {
    Side meter, camera;
    connectPair(meter, camera);
    std::vector<std::thread> threads;
    // t is captured by value because the loop changes it while the threads run; the rest is by
    // reference and outlives them, as they are joined below.
    for (int t = 0; t < 4; ++t)
        threads.emplace_back([&, t] {
            for (int i = 0; i < 50; ++i) meter.link->send("speed#" + std::to_string(t) + "#" + std::to_string(i), SendMode::reliable);
        });
    for (auto& th : threads) th.join();
    // 4 threads with 50 messages each make 200. The order between threads is open, so the wait
    // counts messages instead of looking for a last one.
    ASSERT_TRUE(camera.log.waitFor([](const auto& ls) {
        return std::count_if(ls.begin(), ls.end(), [](const std::string& l) { return l.rfind("from SpeedM: ", 0) == 0; }) >= 200;
    }));
    // Number 49 is the last each thread sent. Finding it letter for letter shows that the text was
    // not cut or mixed with another thread's.
    for (int t = 0; t < 4; ++t) EXPECT_TRUE(camera.log.has("from SpeedM: speed#" + std::to_string(t) + "#49"));
}

// Each text is sent once per direction in the unreliable mode. The meter's carries a number after
// the semicolon, which must come through unchanged.
TEST_F(PeerLinkTest, UnreliableMessagesReachTheSessionPeer) {
    Side meter, camera;
    connectPair(meter, camera);
    ASSERT_TRUE(camera.link->send("sync", SendMode::unreliable));
    ASSERT_TRUE(meter.link->send("sync;12.345", SendMode::unreliable));
    EXPECT_TRUE(meter.log.waitFor("from RemoteCam: sync"));
    EXPECT_TRUE(camera.log.waitFor("from SpeedM: sync;12.345"));
}

// Checks send's return value: first on a link with no peer, then in a working session with texts
// at the edges of what is allowed.
TEST_F(PeerLinkTest, WhatCannotBeSentIsRefused) {
    Side meter;
    open(meter, "SpeedM");
    EXPECT_FALSE(meter.link->send("reset", SendMode::reliable)) << "no peer connected";
    Side camera;
    Side meter2;
    connectPair(meter2, camera);
    // The limit counts bytes and is inclusive: maxTextBytes passes, one more does not. The bytes
    // ff and fe never occur in UTF-8, while c3 a9 is a valid two-byte character, so non-ASCII text
    // as such is fine.
    const struct {
        std::string text;
        bool ok;
    } cases[] = {
        {"reset", true},
        {std::string(config.maxTextBytes, 'x'), true},
        {std::string(config.maxTextBytes + 1, 'x'), false},
        {"speed#\xff\xfe", false},
        {"caf\xc3\xa9", true},
    };
    for (const auto& c : cases) {
        // Both modes must apply the same rules. A failure prints the size, as the texts themselves
        // are very long or not printable.
        EXPECT_EQ(meter2.link->send(c.text, SendMode::reliable), c.ok) << c.text.size();
        EXPECT_EQ(meter2.link->send(c.text, SendMode::unreliable), c.ok) << c.text.size();
    }
}

// Runs the same invitation twice: mode 0 has the meter refuse it, mode -1 has it keep the answer
// callback unused. The camera must end up notConnected in both cases.
TEST_F(PeerLinkTest, RefusedOrUnansweredInvitationLeavesTheInviterNotConnected) {
    for (const int mode : {0, -1}) {
        SCOPED_TRACE(mode == 0 ? "refused" : "unanswered");
        // A fresh beacon port for each round keeps the beacons of one round from being heard in
        // the other.
        config = linktest::loopbackConfig(linktest::freeUdpPort());
        Side meter, camera;
        meter.acceptInvitations = mode;
        open(meter, "SpeedM");
        open(camera, "RemoteCam");
        meter.link->startAdvertising();
        camera.link->startBrowsing();
        ASSERT_TRUE(camera.log.waitFor("found SpeedM"));
        // The 0.2 second limit is what ends the unanswered round; in the refused round the meter's
        // answer can end it sooner.
        camera.link->invite(camera.foundPeer("SpeedM"), 0.2);
        ASSERT_TRUE(camera.log.waitFor("state SpeedM notConnected"));
        EXPECT_FALSE(camera.log.has("state SpeedM connected"));
        // A late answer after the inviter gave up leaves no session (at most a moment's one that
        // ends as soon as the inviter's close is seen).
        if (mode < 0) {
            // The list of kept answers is shared with the meter's callbacks, so it is read under
            // the side's mutex. Exactly one invitation must have been kept.
            std::lock_guard lock(meter.mutex);
            ASSERT_EQ(meter.kept.size(), 1u);
            meter.kept[0](true);
        }
        // Holds at once if the meter never logged a connection. If it did, the wait goes on until
        // the matching notConnected line shows that the short session ended.
        EXPECT_TRUE(meter.log.waitFor([&](const auto& ls) {
            const bool joined = std::find(ls.begin(), ls.end(), "state RemoteCam connected") != ls.end();
            return !joined || std::find(ls.begin(), ls.end(), "state RemoteCam notConnected") != ls.end();
        }));
        // Asked again because the late answer above came after the first check; it must not have
        // revived the camera's side.
        EXPECT_FALSE(camera.log.has("state SpeedM connected"));
        EXPECT_TRUE(camera.link->connectedPeers().empty());
    }
}

// Covers both ways to lose a peer: one that stops advertising and may be found again, and one
// whose beacons simply cease.
TEST_F(PeerLinkTest, BrowserLosesAPeerThatStopsAdvertisingOrGoesQuiet) {
    // Set before the links are opened. At 0.3 seconds the quiet peer below is lost well within the
    // test's patience.
    config.peerLostAfter = 0.3;
    Side meter, camera;
    open(meter, "SpeedM");
    open(camera, "RemoteCam");
    meter.link->startAdvertising();
    camera.link->startBrowsing();
    ASSERT_TRUE(camera.log.waitFor("found SpeedM"));
    meter.link->stopAdvertising();
    ASSERT_TRUE(camera.log.waitFor("lost SpeedM"));
    meter.link->startAdvertising();
    // The log is never cleared, so the first "found SpeedM" is still in it. Asking for the second
    // occurrence proves the peer was reported anew after being lost.
    ASSERT_TRUE(camera.log.waitFor("found SpeedM", 2));

    // A peer whose beacons stop without a goodbye is lost after the configured quiet time.
    const std::string beacon = R"({"service":"quorvex","name":"Quiet","uid":"0123456789abcdef0123456789abcdef","port":9,"advertising":true})";
    // One hand-made beacon and no more: nothing renews this peer, so the quiet time runs out on
    // it.
    linktest::sendDatagram(config.beaconAddress, config.beaconPort, beacon);
    ASSERT_TRUE(camera.log.waitFor("found Quiet"));
    EXPECT_TRUE(camera.log.waitFor("lost Quiet"));
}

// Links of two service types share one beacon port. Each browser may report only peers of its own
// service, and a link that both browses and advertises must not report itself.
TEST_F(PeerLinkTest, BrowserIgnoresOtherServicesAndItself) {
    // Only the service type differs. The beacon address and port stay the same, so the beacons
    // really do reach the browsers that should ignore them.
    auto other = config;
    other.serviceType = "another";
    Side stranger, strangerWatcher, meter, watcher;
    // These two are built directly, because they need the changed configuration and not the
    // fixture's own.
    stranger.link = std::make_unique<SocketPeerLink>("Other", other, stranger.events());
    strangerWatcher.link = std::make_unique<SocketPeerLink>("Watcher", other, strangerWatcher.events());
    open(watcher, "Watcher");
    watcher.link->startBrowsing();
    strangerWatcher.link->startBrowsing();
    stranger.link->startAdvertising();
    // Once a browser of the other service has heard it, the watcher has been sent the same beacon.
    ASSERT_TRUE(strangerWatcher.log.waitFor("found Other"));
    open(meter, "SpeedM");
    meter.link->startBrowsing();
    meter.link->startAdvertising();
    // Finding SpeedM shows that the watcher was hearing beacons all along, which gives the missing
    // "found Other" its meaning.
    ASSERT_TRUE(watcher.log.waitFor("found SpeedM"));
    EXPECT_FALSE(watcher.log.has("found Other"));
    EXPECT_FALSE(meter.log.has("found SpeedM")) << "a link never finds itself";
    EXPECT_FALSE(meter.log.has("found Other"));
}

// The bad address surfaces as an event in the log; building the link and calling startBrowsing are
// both expected to return normally.
TEST_F(PeerLinkTest, BrowsingThatCannotStartIsReported) {
    auto bad = config;
    bad.beaconAddress = "not an address";
    Side camera;
    camera.link = std::make_unique<SocketPeerLink>("RemoteCam", bad, camera.events());
    camera.link->startBrowsing();
    EXPECT_TRUE(camera.log.waitFor("browsing failed"));
}

// Destroys one end of a live session, then lets a new link with the same name take its place and
// joins it from the camera that stayed.
TEST_F(PeerLinkTest, AKilledPeerIsSeenAsNotConnectedAndCanBeJoinedAgain) {
    Side meter, camera;
    connectPair(meter, camera);
    // Its sockets close as a killed process's do.
    meter.link.reset();
    ASSERT_TRUE(camera.log.waitFor("state SpeedM notConnected"));
    // Once the event is out, the list and send must already agree with it: no peer is listed and a
    // message is refused.
    EXPECT_TRUE(camera.link->connectedPeers().empty());
    EXPECT_FALSE(camera.link->send("x", SendMode::reliable));

    // The meter comes back as a new peer; the camera, still browsing, finds it and joins its session.
    Side meter2;
    open(meter2, "SpeedM");
    meter2.link->startAdvertising();
    ASSERT_TRUE(camera.log.waitFor("found SpeedM", 2));
    const PeerId again = camera.foundPeer("SpeedM");
    // Two peers called SpeedM have been found by now. The uid shows that the lookup returned the
    // new one; inviting the old one would lead nowhere.
    EXPECT_EQ(again.uid, meter2.link->self().uid);
    camera.link->invite(again, 5.0);
    // The second "connected" line is awaited, as the first belongs to the session that was lost.
    // The message below then proves the new session carries data.
    ASSERT_TRUE(camera.log.waitFor("state SpeedM connected", 2));
    ASSERT_TRUE(meter2.log.waitFor("state RemoteCam connected"));
    ASSERT_TRUE(meter2.link->send("reset", SendMode::reliable));
    EXPECT_TRUE(camera.log.waitFor("from SpeedM: reset"));
}

// The peer is a bare socket because a real link might send something by itself, and only complete
// silence should set off the timeout.
TEST_F(PeerLinkTest, APeerThatGoesSilentIsDroppedAfterTheSessionTimeout) {
    config.sessionTimeout = 0.3;
    Side meter;
    open(meter, "SpeedM");
    advertise(meter, "SpeedM");
    // A hand-made peer that joins and then says nothing more.
    RawPeer raw(meter.link->sessionPort());
    ASSERT_TRUE(raw.connected());
    raw.sendFrame(linktest::inviteFrame("RemoteCam", linktest::uidOf(1), 9));
    ASSERT_TRUE(meter.log.waitFor("state RemoteCam connected"));
    // Capturing starts once the peer is connected and before the 0.3 seconds are likely to be
    // over, so that the line about the silence is caught.
    qlog::Capture log;
    EXPECT_TRUE(meter.log.waitFor("state RemoteCam notConnected"));
    EXPECT_TRUE(log.contains("went silent"));
}

// Destroys the camera's link once from inside its received callback and once from the test's
// thread. In both rounds no callback may run after the destruction has returned.
TEST_F(PeerLinkTest, NoEventAfterTheLinkIsDestroyed) {
    for (const bool fromOwnCallback : {true, false}) {
        SCOPED_TRACE(fromOwnCallback ? "destroyed in its own callback" : "destroyed from another thread");
        config = linktest::loopbackConfig(linktest::freeUdpPort());
        Side meter;
        open(meter, "SpeedM");
        meter.link->startAdvertising();
        std::atomic<bool> destroyed{false};
        std::atomic<int> lateEvents{0};
        EventLog cameraLog;
        // The callbacks must reach the link, but the link is built from them. The shared holder is
        // made first, captured while empty, and filled before browsing starts, so found never sees
        // it empty.
        auto holder = std::make_shared<std::unique_ptr<SocketPeerLink>>();
        PeerEvents e;
        e.found = [holder](const PeerId& p) { (*holder)->invite(p, 5.0); };
        e.stateChanged = [&](const PeerId&, PeerState s) {
            if (destroyed.load()) ++lateEvents;
            cameraLog.add(stateName(s));
        };
        e.received = [&, holder, fromOwnCallback](const PeerId&, const std::string& text) {
            // The flag is looked at before anything else, so an event that comes too late is
            // counted whatever it holds.
            if (destroyed.load()) ++lateEvents;
            cameraLog.add(text);
            if (fromOwnCallback && text == "reset") {
                // The link is destroyed while its own callback is still running. The flag goes up
                // only after reset returns, since events during the destruction are not late.
                holder->reset();
                destroyed = true;
            }
        };
        *holder = std::make_unique<SocketPeerLink>("RemoteCam", config, e);
        (*holder)->startBrowsing();
        ASSERT_TRUE(cameraLog.waitFor("connected"));
        // "reset" goes first and 49 more messages follow at once, so there is likely more to
        // deliver at the moment the link is destroyed.
        for (int i = 0; i < 50; ++i) meter.link->send(i == 0 ? "reset" : "speed#" + std::to_string(i), SendMode::reliable);
        ASSERT_TRUE(cameraLog.waitFor("reset"));
        if (!fromOwnCallback) {
            holder->reset();
            destroyed = true;
        }
        // The meter sees the camera's sockets close: by then the camera's thread has ended.
        ASSERT_TRUE(meter.log.waitFor("state RemoteCam notConnected"));
        // Gives a link that wrongly lived on something to report before the counter is read.
        for (int i = 0; i < 5; ++i) meter.link->send("late", SendMode::reliable);
        EXPECT_EQ(lateEvents.load(), 0);
        EXPECT_TRUE(destroyed.load());
    }
}

// Outside input at every port of both links; afterwards the good peer's session still works.
TEST_F(PeerLinkTest, BadInputClosesOnlyTheOffendingConnection) {
    // The good pair is connected first and stays up through all the cases, so that the end of the
    // test can show it was not disturbed.
    Side meter, camera;
    connectPair(meter, camera);
    const std::string uid = "0123456789abcdef0123456789abcdef";
    // A frame body's first letter gives its kind: c is a control message with JSON after it, d is
    // a text for the session.
    const std::string invite = R"(c{"t":"invite","service":"quorvex","name":"Intruder","uid":")" + uid + R"(","udp":9})";
    // The fixed seed makes the noise the same in every run, so a failure can be repeated.
    std::mt19937 random(7);
    std::string noise(2000, '\0');
    for (char& c : noise) c = static_cast<char>(random());
    // Only a header, with no body after it: the announced length alone must be enough for the link
    // to close the connection.
    std::string oversizedHeader("\x7f\xff\xff\xff", 4);
    struct Case {
        const char* what;
        bool join;                       // be taken into the session first
        std::vector<std::string> bytes;  // sent one after the other
        const char* logged;              // a fragment of the log line, or null
    };
    // The cases without join must fail before a session exists, the last three after one was
    // accepted. Noise has no expected log line, as what it is taken for depends on its bytes.
    const Case cases[] = {
        {"random bytes", false, {noise}, nullptr},
        {"a huge frame announced", false, {oversizedHeader}, "over the limit"},
        {"a message before any invitation", false, {frame("dreset")}, "message outside a session"},
        {"an invitation for another service", false,
         {frame(R"(c{"t":"invite","service":"other","name":"X","uid":")" + uid + R"(","udp":9})")}, "another service"},
        {"an invitation with a bad id", false, {frame(R"(c{"t":"invite","service":"quorvex","name":"X","uid":"zz","udp":9})")}, "bad fields"},
        {"an invitation with a bad port", false, {frame(R"(c{"t":"invite","service":"quorvex","name":"X","uid":")" + uid + R"(","udp":0})")}, "bad fields"},
        {"an invitation with a long name", false,
         {frame(R"(c{"t":"invite","service":"quorvex","name":")" + std::string(64, 'n') + R"(","uid":")" + uid + R"(","udp":9})")}, "bad fields"},
        {"a control frame that is not JSON", false, {frame("c{not json")}, "unreadable control frame"},
        {"a frame of unknown kind", false, {frame("zzz")}, "unknown kind"},
        {"an accepted peer's text that is not UTF-8", true, {frame("dspeed#\xff")}, "not UTF-8"},
        {"an accepted peer's frame over 4 KiB", true, {frame("d" + std::string(5000, 'x'))}, "over the limit"},
        {"an accepted peer's second invitation", true, {frame(invite)}, "unexpected control frame"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // A new capture for each case, so a fragment cannot be matched by a line that an earlier
        // case logged.
        qlog::Capture log;
        RawPeer raw(meter.link->sessionPort());
        ASSERT_TRUE(raw.connected());
        if (c.join) {
            raw.sendFrame(invite);
            // Reading the accept first makes sure that the bad bytes meet an established session
            // and not the handshake.
            const auto accepted = raw.readFrame();
            ASSERT_TRUE(accepted && accepted->find(R"("t":"accept")") != std::string::npos);
        }
        for (const auto& b : c.bytes) raw.sendBytes(b);
        EXPECT_TRUE(raw.closedByPeer());
        if (c.logged != nullptr) {
            EXPECT_TRUE(log.contains(c.logged)) << log.text();
        }
    }
    // Noise at the datagram and beacon ports, and at the browsing camera's session port.
    for (int i = 0; i < 20; ++i) {
        // Twenty overlapping slices of growing length: i = 0 takes 40 bytes from 0, i = 19 takes
        // 230 bytes from 760 and ends at 990, well inside the 2000.
        const std::string bytes = noise.substr(static_cast<size_t>(i) * 40, 40 + static_cast<size_t>(i) * 10);
        linktest::sendDatagram("127.0.0.1", meter.link->datagramPort(), bytes);
        linktest::sendDatagram("127.0.0.1", camera.link->datagramPort(), bytes);
        linktest::sendDatagram(config.beaconAddress, config.beaconPort, bytes);
    }
    RawPeer atCamera(camera.link->sessionPort());
    atCamera.sendFrame(invite);
    EXPECT_TRUE(atCamera.closedByPeer()) << "a link that does not advertise takes no invitation";

    // X is the name in the invitations with a wrong service, id or port. None of them may get as
    // far as asking the user of the link.
    EXPECT_FALSE(meter.log.has("invited X"));
    // Three cases join, and each asks once. The second invitation in the last case must not add a
    // fourth, nor does the one sent to the camera.
    EXPECT_EQ(meter.log.count("invited Intruder"), 3u);
    ASSERT_TRUE(meter.link->send("reset", SendMode::reliable));
    ASSERT_TRUE(camera.link->send("still here", SendMode::unreliable));
    EXPECT_TRUE(camera.log.waitFor("from SpeedM: reset"));
    EXPECT_TRUE(meter.log.waitFor("from RemoteCam: still here"));
    EXPECT_FALSE(camera.log.has("state SpeedM notConnected"));
    // Only the good peer is left; the intruders that were accepted for a while are gone from the
    // list.
    ASSERT_EQ(meter.link->connectedPeers().size(), 1u);
}

// The connection is opened and then left without a single byte, so only the 0.2 second handshake
// limit can end it.
TEST_F(PeerLinkTest, AConnectionThatNeverSaysWhoItIsIsClosed) {
    config.handshakeTimeout = 0.2;
    Side meter;
    open(meter, "SpeedM");
    advertise(meter, "SpeedM");
    // The capture is in place before the connection is made, so the closing line cannot slip past
    // it.
    qlog::Capture log;
    RawPeer silent(meter.link->sessionPort());
    ASSERT_TRUE(silent.connected());
    EXPECT_TRUE(silent.closedByPeer());
    EXPECT_TRUE(log.contains("no invitation in time"));
}

// With a cap of 3 and answers held back by mode -1, five invitations arrive and the two oldest
// must give way.
TEST_F(PeerLinkTest, PendingInvitationsAreCapped) {
    config.maxPendingInvitations = 3;
    Side meter;
    meter.acceptInvitations = -1;
    open(meter, "SpeedM");
    advertise(meter, "SpeedM");
    // One after the other, each asking before the next comes.
    std::vector<std::unique_ptr<RawPeer>> raws;
    for (int i = 0; i < 5; ++i) {
        raws.push_back(std::make_unique<RawPeer>(meter.link->sessionPort()));
        ASSERT_TRUE(raws.back()->connected());
        raws[i]->sendFrame(linktest::inviteFrame("Cam", linktest::uidOf(i + 1), 9));
        // Waiting for the count to reach i + 1 fixes the order of arrival. Otherwise it would be
        // open which connections are the oldest.
        ASSERT_TRUE(meter.log.waitFor("invited Cam", i + 1));
    }
    // The newest three wait for an answer; the oldest gave way to them, so connections that never
    // finish cannot keep a later peer out. An answer to one that gave way does nothing.
    EXPECT_TRUE(raws[0]->closedByPeer());
    // The fourth invitation pushes out raws[0] and the fifth pushes out raws[1], leaving 2, 3 and
    // 4 waiting.
    EXPECT_TRUE(raws[1]->closedByPeer());
    {
        std::lock_guard lock(meter.mutex);
        // The answers to the two closed connections are still in the list, and the loop below
        // calls them too, first of all.
        ASSERT_EQ(meter.kept.size(), 5u);
        for (auto& answer : meter.kept) answer(true);
    }
    for (int i = 2; i < 5; ++i) {
        const auto accepted = raws[i]->readFrame();
        ASSERT_TRUE(accepted);
        EXPECT_NE(accepted->find(R"("t":"accept")"), std::string::npos) << *accepted;
    }
    EXPECT_TRUE(meter.log.waitFor("state Cam connected", 3));
    // The wait above is met by three or more; the exact count then shows that the two outdated
    // answers made no session.
    EXPECT_EQ(meter.log.count("state Cam connected"), 3u);
}

}  // namespace
}  // namespace net
