// Both ends of the remote-camera link, driven through a fake peer link and a manual main queue:
// which peers are taken, what is shown, and how the camera follows the meter's messages.
#include <gtest/gtest.h>

#include "meters/remote_cam_link.h"
#include "meters/remote_cam_messages.h"
#include "meters/speed_m_link.h"
#include "meters/fake_peer_link.h"
#include "platform/dispatch/manual_main_queue.h"

namespace meters {
namespace {

using meterstest::FakePeerFactory;
using net::PeerState;

// Tests the message texts first, then each end of the link on its own, with a fake peer link in
// place of the network. The tests raise peer events by calling the fake's callbacks by hand and
// read back what the fake recorded as sent, invited or advertised. Link state such as connected()
// changes inside the callback, while screen texts raised by peer events and the reconnection wait
// on the manual main queue. A test therefore calls runDue() or advance() before it looks at those.
// Both ends must also ignore callbacks of a link that they have already torn down.
TEST(RemoteMessages, FieldsAndValues) {
    EXPECT_EQ(remoteFields("speed#42 km/h#Quorvex 17 Dec"), (std::vector<std::string>{"speed", "42 km/h", "Quorvex 17 Dec"}));
    EXPECT_EQ(remoteFields("reset"), (std::vector<std::string>{"reset"}));
    // A trailing separator gives an empty second field, so this message has two fields while a
    // bare "shoot" has one.
    EXPECT_EQ(remoteFields("shoot#"), (std::vector<std::string>{"shoot", ""}));
    EXPECT_EQ(remoteFields("a#b#c#d#e#f#g#h").size(), 8u);
    // A ninth field empties the whole list instead of being cut off, so the caller does not even
    // see a verb.
    EXPECT_TRUE(remoteFields("a#b#c#d#e#f#g#h#i").empty()) << "more fields than any message has";
    // A space, a sign or zeros in front do not hide a nonzero digit, and a single "t" is enough
    // for true. In "x1" a different letter comes first, so the digit no longer counts.
    const std::pair<const char*, bool> bools[] = {{"1", true}, {"0", false}, {"", false},  {" 1", true}, {"007", true},
                                                  {"-1", true}, {"YES", true}, {"no", false}, {"t", true},  {"x1", false}};
    for (const auto& [field, value] : bools) EXPECT_EQ(fieldAsBool(field), value) << field;
    EXPECT_EQ(shootMessage(true), "shoot#1");
    EXPECT_EQ(shootMessage(false), "shoot#0");
    EXPECT_EQ(speedMessage("42.5", "km/h", "Quorvex 1"), "speed#42.5 km/h#Quorvex 1");
    // rfind from position 0 can match only at the very start, so this is a prefix test. The rest
    // of the stamp is left unchecked.
    EXPECT_EQ(remoteDateStamp(0).rfind("Quorvex ", 0), 0u);
}

// --- the meter's end ---

class SpeedMLinkTest : public ::testing::Test {
protected:
    // Members are destroyed in reverse order, so the link, declared last, goes while the queue,
    // the factory and the list its callback writes to still exist. Keep that order.
    dispatch::ManualMainQueue main;
    FakePeerFactory peers;
    std::vector<std::string> shown;
    std::unique_ptr<SpeedMLink> link = std::make_unique<SpeedMLink>(
        peers.factory(), main, [this](const std::string& icon, const std::string& text) { shown.push_back(icon + " " + text); });

    // The camera asks to join; returns whether the meter said yes.
    std::optional<bool> invite(const std::string& name) {
        // Stays empty if the meter never replies, which keeps "no answer" apart from "no". The
        // reply writes to this local through a reference, so it has to come before invite()
        // returns.
        std::optional<bool> answer;
        peers.current().events.invitation({name, "cam"}, [&](bool yes) { answer = yes; });
        return answer;
    }
    // Brings the meter to a joined camera with its status text already shown. A failed ASSERT in
    // here leaves only this helper, and the calling test goes on.
    void connect() {
        link->connectCam();
        ASSERT_EQ(invite("RemoteCam"), true);
        // The flag is the fake's own state and the event is what the meter hears; a test that
        // wants to send needs both.
        peers.current().peerConnected = true;
        peers.current().events.stateChanged({"RemoteCam", "cam"}, PeerState::connected);
        main.runDue();
    }
};

TEST_F(SpeedMLinkTest, TakesOnlyARemoteCamInAnyLetterCase) {
    link->connectCam();
    EXPECT_TRUE(peers.current().advertising);
    EXPECT_EQ(shown, (std::vector<std::string>{"camera_yellow.png Connecting"}));
    // Other names are declined at once, so they hold no place among the waiting invitations.
    const std::pair<const char*, std::optional<bool>> cases[] = {
        {"RemoteCam", true}, {"remotecam", true}, {"REMOTECAM", true}, {"RemoteCam2", false}, {"SpeedM", false}};
    // Three invitations in a row get a yes, as no connected state is reported between them:
    // accepting one does not by itself shut out the next.
    for (const auto& [name, answer] : cases) EXPECT_EQ(invite(name), answer) << name;
}

TEST_F(SpeedMLinkTest, ConnectedStopsAdvertisingAndMessagesGoOnlyWhileConnected) {
    link->connectCam();
    // Dropped, not kept for later: once connected, the sent list holds "shoot#1" alone.
    link->sendMess("reset");
    EXPECT_TRUE(peers.current().sent.empty());
    ASSERT_EQ(invite("RemoteCam"), true);
    peers.current().peerConnected = true;
    peers.current().events.stateChanged({"RemoteCam", "cam"}, PeerState::connected);
    EXPECT_TRUE(link->connected());
    EXPECT_FALSE(peers.current().advertising);
    main.runDue();
    EXPECT_EQ(shown.back(), "camera_green.png Connected\nRemoteCam") << "the fake link has no addresses";
    link->sendMess("shoot#1");
    EXPECT_EQ(peers.current().sent, (std::vector<std::string>{"shoot#1"}));
}

TEST_F(SpeedMLinkTest, ConnectCamWhileAdvertisingOrConnectedDoesNothing) {
    link->connectCam();
    link->connectCam();
    EXPECT_EQ(peers.made.size(), 1u);
    // connect() calls connectCam() again while the meter is still advertising, so the count of one
    // link covers that call too. The call after it comes while connected.
    connect();
    link->connectCam();
    EXPECT_EQ(peers.made.size(), 1u);
    // Repeated calls must not show the status text again either.
    EXPECT_EQ(std::count(shown.begin(), shown.end(), "camera_yellow.png Connecting"), 1);
}

TEST_F(SpeedMLinkTest, ADropTearsDownAndAdvertisesAgainAfterTheDelay) {
    connect();
    peers.current().events.stateChanged({"RemoteCam", "cam"}, PeerState::notConnected);
    EXPECT_FALSE(link->connected());
    EXPECT_FALSE(link->linked()) << "out of use at once";
    main.runDue();
    EXPECT_TRUE(peers.isDestroyed(0));
    EXPECT_EQ(shown.back(), "camera_red.png No connection");
    // The delay is bracketed from both sides: no new link after 4.9 s, a second one by 5.1 s.
    main.advance(4.9);
    EXPECT_EQ(peers.made.size(), 1u);
    main.advance(0.2);
    ASSERT_EQ(peers.made.size(), 2u);
    EXPECT_TRUE(peers.current().advertising);
    EXPECT_EQ(shown.back(), "camera_yellow.png Connecting");
}

TEST_F(SpeedMLinkTest, TeardownCancelsAPendingReconnection) {
    connect();
    peers.current().events.stateChanged({"RemoteCam", "cam"}, PeerState::notConnected);
    // Runs the work that the drop queued but leaves the delayed reconnection waiting, so the
    // teardown has something to cancel.
    main.runDue();
    link->tearDownMultipeer();  // the remote camera switched off, or the screen left
    // 10 s is well past the reconnection delay, so a reconnection that was still pending would
    // have made a second link by now.
    main.advance(10);
    EXPECT_EQ(peers.made.size(), 1u);
    // And with the screen gone, nothing is shown any more.
    link->connectCam();
    // The link goes while it is advertising. Anything still queued for it may no longer reach the
    // callback that fills the shown list.
    link.reset();
    const size_t before = shown.size();
    main.advance(10);
    EXPECT_EQ(shown.size(), before);
}

TEST_F(SpeedMLinkTest, EventsOfAnEarlierLinkAreIgnored) {
    connect();
    auto& old = peers.current();
    auto events = old.events;  // still held by that link's thread in real life
    link->tearDownMultipeer();
    link->connectCam();
    // No camera has joined the new link yet, so there is no peer to compare with: the meter has to
    // tell by the link the event came from, not by the peer's name or id.
    events.stateChanged({"RemoteCam", "cam"}, PeerState::connected);
    EXPECT_FALSE(link->connected());
    // The new link's camera joins; the old link's late drop must not end that session.
    peers.current().events.invitation({"RemoteCam", "cam2"}, [](bool) {});
    peers.current().events.stateChanged({"RemoteCam", "cam2"}, PeerState::connected);
    ASSERT_TRUE(link->connected());
    events.stateChanged({"RemoteCam", "cam"}, PeerState::notConnected);
    EXPECT_TRUE(link->connected());
    EXPECT_FALSE(peers.isDestroyed(1));
    // Goes past the reconnection delay. The two links counted are the first one and the one made
    // by the explicit connectCam().
    main.advance(10);
    EXPECT_EQ(peers.made.size(), 2u) << "no reconnection from a link that is gone";
}

TEST_F(SpeedMLinkTest, OnlyTheLastConnectedCamerasDropEndsTheSession) {
    connect();
    auto& l = peers.current();
    // A second peer that joins and drops, and one that never joined, leave the first camera's
    // session alone.
    l.events.stateChanged({"RemoteCam", "cam2"}, PeerState::connected);
    // A meter that remembered just the newest peer would end the session here. "cam" still counts
    // as joined, so the link stays up.
    l.events.stateChanged({"RemoteCam", "cam2"}, PeerState::notConnected);
    l.events.stateChanged({"RemoteCam", "stranger"}, PeerState::notConnected);
    EXPECT_TRUE(link->connected());
    EXPECT_TRUE(link->linked());
    EXPECT_FALSE(peers.isDestroyed(0));
    link->sendMess("reset");
    EXPECT_EQ(l.sent, (std::vector<std::string>{"reset"}));
    // Now the last joined camera leaves, and the same event takes the link out of use without
    // waiting for the main queue.
    l.events.stateChanged({"RemoteCam", "cam"}, PeerState::notConnected);
    EXPECT_FALSE(link->connected());
    EXPECT_FALSE(link->linked());
}

TEST_F(SpeedMLinkTest, ADroppedLinkIsEndedBeforeItLeavesTheMetersHands) {
    connect();
    auto events = peers.current().events;  // a copy: the link goes during the call
    // The main queue is not run before the next check, so the link has to be destroyed within this
    // call.
    events.stateChanged({"RemoteCam", "cam"}, PeerState::notConnected);
    EXPECT_TRUE(peers.isDestroyed(0)) << "its callbacks point at the meter's link; none may come later";
    link.reset();  // the screen goes before the main queue runs
    // Whatever the drop left on the queue comes due here, and it must not make a new link for a
    // screen that is gone.
    main.advance(10);
    EXPECT_EQ(peers.made.size(), 1u);
}

// --- the camera's end ---

class RemoteCamLinkTest : public ::testing::Test {
protected:
    dispatch::ManualMainQueue main;
    FakePeerFactory peers;
    int direction = 0;
    int captures = 0;
    std::vector<std::string> saved, connection, speedLabel;
    int cleared = 0;
    // camera() runs while the fixture is still being built. It only captures this, and the members
    // its callbacks use are declared above, so they exist before the link can call anything.
    std::unique_ptr<RemoteCamLink> link = std::make_unique<RemoteCamLink>(peers.factory(), main, camera());

    RemoteCamLink::Camera camera() {
        RemoteCamLink::Camera c;
        c.showConnection = [this](const std::string& t) { connection.push_back(t); };
        c.showSpeed = [this](const std::string& t) { speedLabel.push_back(t); };
        c.clearSnapshot = [this] { ++cleared; };
        // Read at the moment of the call, so a test can change direction after the link has been
        // made.
        c.directionIndex = [this] { return direction; };
        // Only counts the request. The capture finishes when the test calls stillTaken(), which
        // lets a test put the speed before or after it.
        c.captureStillImage = [this] { ++captures; };
        c.saveSnap = [this](const std::string& speed, const std::string& date) { saved.push_back(speed + " | " + date); };
        return c;
    }
    // Goes straight to the message handler, so these tests need neither setUpPP() nor a connected
    // peer.
    void say(const std::string& text) { link->handleMessage(text); }
};

TEST_F(RemoteCamLinkTest, InvitesOnlyAPeerNamedExactlySpeedM) {
    link->setUpPP();
    auto& l = peers.current();
    EXPECT_EQ(l.id.displayName, "RemoteCam");
    EXPECT_TRUE(l.browsing);
    // The camera compares letter case, unlike the meter, which takes "remotecam" as well.
    l.events.found({"speedm", "a"});
    l.events.found({"SpeedM2", "b"});
    EXPECT_TRUE(l.invited.empty());
    l.events.found({"SpeedM", "c"});
    ASSERT_EQ(l.invited.size(), 1u);
    EXPECT_EQ(l.invited[0].first.uid, "c");
    EXPECT_DOUBLE_EQ(l.invited[0].second, 10.0);
    EXPECT_FALSE(l.browsing);
    main.runDue();
    EXPECT_EQ(connection, (std::vector<std::string>{"Found Duroz I"}));
}

TEST_F(RemoteCamLinkTest, ConnectionStatesAndBrowsingAgainAfterADropOrLoss) {
    link->setUpPP();
    auto& l = peers.current();
    l.events.found({"SpeedM", "c"});
    l.events.stateChanged({"SpeedM", "c"}, PeerState::connecting);
    l.events.stateChanged({"SpeedM", "c"}, PeerState::connected);
    EXPECT_TRUE(link->connected());
    // The camera keeps its link after a drop and browses on it again, whereas the meter destroys
    // its link and makes a new one.
    l.events.stateChanged({"SpeedM", "c"}, PeerState::notConnected);
    EXPECT_FALSE(link->connected());
    EXPECT_TRUE(l.browsing);
    // Browsing is stopped by hand so that the next check shows the effect of the loss alone.
    l.stopBrowsing();
    l.events.lost({"SpeedM", "c"});
    EXPECT_TRUE(l.browsing);
    main.runDue();
    // Five events give three texts: connecting shows nothing, and the drop and the loss together
    // show one.
    EXPECT_EQ(connection, (std::vector<std::string>{"Found Duroz I", "Connected", "No Duroz I in range"}));
}

TEST_F(RemoteCamLinkTest, TheStillFollowsTheMeasurement) {
    // A marker among the steps, not a message: the loop below turns it into a stillTaken() call.
    constexpr const char* kStill = "<the capture finishes>";
    struct Case {
        const char* what;
        int direction;
        std::vector<std::string> steps;  // messages from the meter, and kStill
        // The number of captures just before the speed message is handled, or -1 when the case has
        // no "speed#" message.
        int capturesBeforeSpeed;
        int captures;
        std::vector<std::string> saved;
    };
    // A shoot whose side equals the direction captures at once: direction 1 with "shoot#1" has 1
    // capture before the speed. With direction 0 the same message captures nothing, and the speed
    // brings the count from 0 to 1.
    const Case cases[] = {
        {"matching side 1: the detection's still is stamped", 1, {"reset", "shoot#1", kStill, "speed#42 km/h#Quorvex 1"}, 1, 1,
         {"42 km/h | Quorvex 1"}},
        {"matching side 0", 0, {"reset", "shoot#0", kStill, "speed#42 km/h#Quorvex 1"}, 1, 1, {"42 km/h | Quorvex 1"}},
        {"other side: taken when the speed arrives, saved on arrival", 0, {"reset", "shoot#1", "speed#42 km/h#Quorvex 1", kStill},
         0, 1, {"42 km/h | Quorvex 1"}},
        {"a speed without any still takes one", 1, {"reset", "speed#7 mph#Quorvex 2", kStill}, 0, 1, {"7 mph | Quorvex 2"}},
        {"no speed message: the still stays unsaved", 1, {"reset", "shoot#1", kStill}, -1, 1, {}},
        {"shoot without a side is ignored", 1, {"reset", "shoot"}, -1, 0, {}},
        {"unknown verbs and a lone speed are ignored", 1, {"reset", "snap#1", "speed"}, -1, 0, {}},
    };
    // One link serves all the cases, so each starts with "reset". That has to clear what the case
    // before left behind, such as a still that never got its speed.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        main.advance(10);  // measurements seconds apart: the stills' budget is full again
        captures = 0;
        saved.clear();
        direction = c.direction;
        int beforeSpeed = -1;
        for (const auto& step : c.steps) {
            if (step == kStill) {
                link->stillTaken();
                continue;
            }
            // Counted before the message is handled, so a still that the speed itself causes is
            // not included. A bare "speed" does not match and leaves -1.
            if (step.rfind("speed#", 0) == 0) beforeSpeed = captures;
            say(step);
        }
        EXPECT_EQ(beforeSpeed, c.capturesBeforeSpeed);
        EXPECT_EQ(captures, c.captures);
        EXPECT_EQ(saved, c.saved);
    }
}

TEST_F(RemoteCamLinkTest, ASpeedWithTwoFieldsKeepsTheEarlierDate) {
    direction = 1;
    say("reset");
    say("shoot#1");
    link->stillTaken();
    say("speed#42 km/h#Quorvex 17 Dec 2026");
    // Shows the first speed before the second arrives. Without this the newer text would replace
    // the waiting one, and the label would never read 42.
    main.runDue();
    say("speed#43 km/h");
    EXPECT_EQ(link->dateString(), "Quorvex 17 Dec 2026");
    EXPECT_EQ(saved, (std::vector<std::string>{"42 km/h | Quorvex 17 Dec 2026"})) << "one still per detection";
    main.runDue();
    // The empty text comes from the reset.
    EXPECT_EQ(speedLabel, (std::vector<std::string>{"", "42 km/h", "43 km/h"}));
    say("reset");
    EXPECT_EQ(link->dateString(), "");
    EXPECT_FALSE(link->backImg());
    main.runDue();
    // One clearing for each of the two resets.
    EXPECT_EQ(cleared, 2);
}

TEST_F(RemoteCamLinkTest, AStillStillOnItsWayIsSavedOnceWhenTheSpeedComesFirst) {
    direction = 1;
    say("reset");
    say("shoot#1");  // the capture has not finished yet
    say("speed#42 km/h#d");
    EXPECT_EQ(captures, 1) << "no second still";
    EXPECT_TRUE(saved.empty());
    // The speed was held until now: the finished capture is saved with it, without another
    // request.
    link->stillTaken();
    EXPECT_EQ(saved, (std::vector<std::string>{"42 km/h | d"}));
}

TEST_F(RemoteCamLinkTest, ManySpeedsForOneDetectionSaveOneStillAndQueueOneLabelChange) {
    for (const int side : {1, 0}) {
        SCOPED_TRACE(side == 1 ? "still taken at the detection" : "still taken at the first speed");
        main.advance(10);
        // The direction stays 1 while the side varies, so side 1 captures at the detection and
        // side 0 waits for the first speed.
        direction = 1;
        captures = 0;
        saved.clear();
        speedLabel.clear();
        say("reset");
        say("shoot#" + std::to_string(side));
        if (side == 1) link->stillTaken();
        // Empties the queue of the reset's work, so that the later count of pending items covers
        // the speeds alone.
        main.runDue();
        for (int i = 0; i < 10000; ++i) say("speed#" + std::to_string(i) + " km/h#d");
        if (side == 0) link->stillTaken();
        EXPECT_EQ(captures, 1);
        EXPECT_EQ(saved.size(), 1u);
        // The queue is not run during the 10000 messages. A speed that finds a label change
        // waiting must update its text instead of queueing another.
        EXPECT_LE(main.pending(), 1u) << "a backlog of label changes on the main queue";
        main.runDue();
        EXPECT_EQ(speedLabel.back(), "9999 km/h") << "the label shows the newest speed";
        // The next measurement's detection saves its own still.
        say("reset");
        say("shoot#1");
        link->stillTaken();
        say("speed#1 km/h#e");
        // One still from the flood of speeds and one from this detection: the reset allows a new
        // save.
        EXPECT_EQ(saved.size(), 2u);
        EXPECT_EQ(saved.back(), "1 km/h | e");
    }
}

TEST_F(RemoteCamLinkTest, MessagesOfAnEarlierLinkAreIgnored) {
    link->setUpPP();
    auto events = peers.current().events;
    link->tearDownMultipeer();
    events.received({"SpeedM", "c"}, "speed#1 km/h#d");
    EXPECT_TRUE(saved.empty());
    // A handled speed without a still would request one at once, so a count of 0 shows that the
    // message was dropped before it was handled.
    EXPECT_EQ(captures, 0);
}

}  // namespace
}  // namespace meters
