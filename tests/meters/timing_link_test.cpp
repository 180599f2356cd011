// The timing link's two roles on a fake link: the test plays the peer and the network.
#include <gtest/gtest.h>

#include <algorithm>

#include "fake_peer_link.h"
#include "meters/divad_protocol.h"
#include "meters/timing_link.h"
#include "platform/dispatch/manual_main_queue.h"

namespace meters {
namespace {

using meterstest::FakePeerFactory;
using meterstest::FakePeerLink;

struct Heard final : TimingLinkListener {
    std::vector<std::string> lines;
    SyncDisplay sync;
    void infoShown(const std::string& text, bool alarm) override { lines.push_back(std::string(alarm ? "!" : "") + text); }
    void syncChanged(const SyncDisplay& d) override { sync = d; }
    void peerArmed() override { lines.push_back("armed"); }
    void startReceived(std::optional<double> t, std::optional<double>) override {
        lines.push_back(t ? "start " + std::to_string(*t) : "start unsynchronised");
    }
    void resultReceived(double value, const std::string& unit) override {
        lines.push_back("result " + std::to_string(value) + unit);
    }
    void messageRefused(const std::string& words) override { lines.push_back("refused: " + words); }
    bool has(const std::string& l) const { return std::find(lines.begin(), lines.end(), l) != lines.end(); }
};

const net::PeerId kSender{"StartSender", "ss-1"};
const net::PeerId kFinisher{"DiravErovi", "de-1"};
constexpr double kOffset = 1000;  // the start device's clock minus the finish device's

// The finish device, synchronising with a start device the test answers for.
class FinishLink : public testing::Test {
protected:
    FinishLink() {
        TimingLink::Options o;
        o.clock = [this] { return main.now(); };
        link = std::make_unique<TimingLink>(factory.factory(), main, heard, o);
    }
    FakePeerLink& fake() { return factory.current(); }
    // Browsing, found, invited and connected.
    void connect() {
        link->setUpPP();
        fake().events.found(kSender);
        main.runDue();
        link->startSync();
        fake().events.stateChanged(kSender, net::PeerState::connected);
        fake().peerConnected = true;
        main.runDue();
    }
    // The start device's answer to the "sync" sent at `sentAt`, sent back `there` after it left
    // and arriving `back` after that (in this clock).
    void answer(double sentAt, double there, double back, double hold = 0) {
        const double t2 = sentAt + there + kOffset;
        fake().events.datagram(kSender, net::Datagram{syncAnswer(t2, sentAt, t2), 1, t2 + hold, sentAt + there + hold + back});
        main.runDue();
    }
    // One tick of the timer and its answer.
    double tick(double there = 0.002, double back = 0.002) {
        main.advance(link->syncInterval());
        const double sentAt = main.now();
        answer(sentAt, there, back);
        return sentAt;
    }
    size_t syncsSent() const { return static_cast<size_t>(std::count(factory.made.back()->sent.begin(), factory.made.back()->sent.end(), "sync")); }

    dispatch::ManualMainQueue main;
    FakePeerFactory factory;
    Heard heard;
    std::unique_ptr<TimingLink> link;
};

TEST_F(FinishLink, SamplesFromTheStampsMakeTheOffsetAndTheHoldingTimeIsNoPartOfTheTrip) {
    connect();
    EXPECT_EQ(fake().invited.size(), 1u);
    EXPECT_EQ(fake().invited[0].first, kSender);
    main.advance(0.7);
    // 3 ms there, 1 ms back, held 5 ms: the estimate is off by half the difference of the ways.
    answer(main.now(), 0.003, 0.001, 0.005);
    ASSERT_EQ(link->samples(), 1u);
    EXPECT_NEAR(*link->clockOffset(), kOffset + 0.001, 1e-9);
    // Held for 5 ms of the 9 ms trip: the estimate is off by at most (9 + 5) / 2 ms, had the start
    // device told its holding time wrongly.
    EXPECT_NEAR(link->syncError(), 0.007 + SyncEstimator::kStampSlack, 1e-9);
    EXPECT_EQ(heard.sync.text, syncProgressText(1, link->syncError(), 1.0 / 30));
    EXPECT_FLOAT_EQ(heard.sync.progress, 1.0f / 12);
}

TEST_F(FinishLink, OneAnswerPerSyncAndOnlyToTheLastOne) {
    connect();
    main.advance(0.7);
    const double first = main.now();
    main.advance(0.7);  // the first answer is still on its way
    const double second = main.now();
    answer(first, 0.0005, 0.0005);  // late: it would look like a round trip of a millisecond
    EXPECT_EQ(link->samples(), 0u);
    answer(second, 0.002, 0.002);
    EXPECT_EQ(link->samples(), 1u);
    answer(second, 0.003, 0.003);  // the same answer again
    EXPECT_EQ(link->samples(), 1u);
    // An answer without the echo cannot be matched to its "sync".
    main.advance(0.7);
    fake().events.datagram(kSender, net::Datagram{"sync;1000.5", 2, main.now() + kOffset, main.now() + 0.001});
    EXPECT_EQ(link->samples(), 1u);
    // An answer that came back before it went is no round trip.
    answer(main.now(), -0.004, 0.001);
    EXPECT_EQ(link->samples(), 1u);
}

TEST_F(FinishLink, TheSlowTimerTakesOverOnceWhenTheStoreOverflows) {
    connect();
    EXPECT_DOUBLE_EQ(link->syncInterval(), 0.7);
    for (int i = 0; i < 12; ++i) tick();
    EXPECT_EQ(link->samples(), 12u);
    EXPECT_EQ(heard.sync.text.rfind("Ready to run. Good accuracy", 0), 0u);
    EXPECT_DOUBLE_EQ(link->syncInterval(), 0.7);
    tick();
    EXPECT_DOUBLE_EQ(link->syncInterval(), 7);
    EXPECT_TRUE(heard.has(kReadyToReceiveText));
    for (int i = 0; i < 3; ++i) tick();
    EXPECT_EQ(std::count(heard.lines.begin(), heard.lines.end(), kReadyToReceiveText), 1);
    // One timer runs: 70 s bring ten "sync"s.
    const size_t before = syncsSent();
    main.advance(70.5);
    EXPECT_EQ(syncsSent() - before, 10u);
}

TEST_F(FinishLink, SynchronisingAgainStopsTheRunningTimerAndStartsANewStore) {
    connect();
    for (int i = 0; i < 3; ++i) tick();
    link->startSync();
    EXPECT_EQ(link->samples(), 0u);
    EXPECT_FALSE(link->clockOffset());
    const size_t before = syncsSent();
    main.advance(7.35);
    EXPECT_EQ(syncsSent() - before, 10u);  // one 0.7 s timer, not two
}

TEST_F(FinishLink, AStartIsConvertedOnlyWithASampleOfThisSynchronisation) {
    connect();
    fake().events.received(kSender, "start;1000.500;1000.5");
    main.runDue();
    EXPECT_TRUE(heard.has("start unsynchronised"));
    tick(0.002, 0.002);
    const double crossed = main.now() - 0.05;
    fake().events.received(kSender, startMessage(kOffset + crossed));
    main.runDue();
    EXPECT_TRUE(heard.has("start " + std::to_string(crossed)));
    // Messages a finish device does not take, and ones that are none of ours.
    fake().events.received(kSender, "result;12;  m/s");
    fake().events.received(kSender, "hello");
    main.runDue();
    EXPECT_EQ(heard.lines.back(), "start " + std::to_string(crossed));
}

TEST_F(FinishLink, AStartNoCrossingCouldHaveSentIsRefusedInWords) {
    connect();
    tick(0.002, 0.002);
    struct Case {
        std::string text;
        std::string words;
    };
    const double now = main.now();
    for (const Case& c : {
             Case{startMessage(kOffset + now - kMaxStartAge - 1), "it is older than any crossing takes"},
             Case{startMessage(kOffset + now + 1), "it is later than its arrival"},
             Case{"start;inf;inf", "the time is not a number"},
             Case{"start;1;2;0.01;4", "the message has too many fields"},
             Case{"start;1;2;3", "the crossing's uncertainty is not between 0 and 1 s"},
         }) {
        fake().events.received(kSender, c.text);
        main.runDue();
        EXPECT_EQ(heard.lines.back(), "refused: " + std::string(kStartRefusedText) + c.words) << c.text;
    }
    // A start that came as quickly as a link carries it is taken.
    fake().events.received(kSender, startMessage(kOffset + now - 0.02));
    main.runDue();
    EXPECT_EQ(heard.lines.back(), "start " + std::to_string(now - 0.02));
}

TEST_F(FinishLink, ArmingAndTheStartBehindItAreHandledInTheOrderTheyCame) {
    connect();
    tick();
    fake().events.received(kSender, activeMessage());
    fake().events.received(kSender, startMessage(kOffset + main.now()));
    main.runDue();
    ASSERT_GE(heard.lines.size(), 2u);
    EXPECT_EQ(heard.lines[heard.lines.size() - 2], "armed");
    EXPECT_EQ(heard.lines.back(), "start " + std::to_string(main.now()));
}

TEST_F(FinishLink, ADroppedSessionStopsTheTimerAndBrowsesAgain) {
    connect();
    tick();
    fake().events.stateChanged(kSender, net::PeerState::notConnected);
    main.runDue();
    EXPECT_TRUE(fake().browsing);
    EXPECT_EQ(heard.sync.text, kNotInRangeSenderText);
    EXPECT_FALSE(heard.sync.syncEnabled);
    EXPECT_EQ(link->syncInterval(), 0);
    const size_t before = syncsSent();
    main.advance(10);
    EXPECT_EQ(syncsSent(), before);
    EXPECT_EQ(link->samples(), 1u);  // the store outlives the drop
}

TEST_F(FinishLink, OnlyAPeerNamedExactlyStartSenderIsTaken) {
    link->setUpPP();
    EXPECT_EQ(heard.sync.text, kSearchingText);
    fake().events.found({"startsender", "x"});
    main.runDue();
    EXPECT_TRUE(fake().browsing);
    fake().events.found(kSender);
    main.runDue();
    EXPECT_FALSE(fake().browsing);
    EXPECT_EQ(heard.sync.text, kStartSenderFoundText);
    EXPECT_TRUE(heard.sync.syncEnabled);
    EXPECT_EQ(heard.lines.back(), kNotSynchronizedText);
}

TEST_F(FinishLink, SynchronisingWithoutAStartSenderOnlyClearsTheStore) {
    link->setUpPP();
    link->startSync();
    EXPECT_TRUE(fake().invited.empty());
    EXPECT_EQ(link->syncInterval(), 0);
    main.advance(5);
    EXPECT_EQ(syncsSent(), 0u);
}

// The start device.
class StartLink : public testing::Test {
protected:
    StartLink() {
        TimingLink::Options o;
        o.clock = [this] { return main.now(); };
        link = std::make_unique<TimingLink>(factory.factory(), main, heard, o);
    }
    FakePeerLink& fake() { return factory.current(); }
    std::optional<bool> invite(const net::PeerId& from) {
        std::optional<bool> answered;
        fake().events.invitation(from, [&](bool accept) { answered = accept; });
        return answered;
    }
    void connect() {
        link->reConnect();
        ASSERT_EQ(invite(kFinisher), true);
        fake().events.stateChanged(kFinisher, net::PeerState::connected);
        fake().peerConnected = true;
        main.runDue();
    }

    dispatch::ManualMainQueue main;
    FakePeerFactory factory;
    Heard heard;
    std::unique_ptr<TimingLink> link;
};

TEST_F(StartLink, TakesOneFinishDeviceInAnyLetterCaseAndDeclinesTheRest) {
    link->reConnect();
    EXPECT_TRUE(fake().advertising);
    EXPECT_EQ(heard.lines.back(), kBroadcastingText);
    EXPECT_EQ(invite({"RemoteCam", "r"}), false);
    EXPECT_EQ(invite({"diraverovi", "d-1"}), true);
    // One session at a time.
    EXPECT_EQ(invite(kFinisher), false);
    fake().events.stateChanged({"diraverovi", "d-1"}, net::PeerState::connected);
    main.runDue();
    EXPECT_FALSE(fake().advertising);
    EXPECT_EQ(heard.lines.back(), kLinkConnectedText);
}

TEST_F(StartLink, AnswersASyncAtOnceWithItsStamps) {
    connect();
    fake().events.datagram(kFinisher, net::Datagram{"sync", 1, 5.5, 1005.75});
    ASSERT_FALSE(fake().sent.empty());
    EXPECT_EQ(fake().sent.back(), syncAnswer(1005.75, 5.5, 1005.75));
    // Not from the peer in the session, not a request, not ours: no answer.
    const size_t sent = fake().sent.size();
    fake().events.datagram({"DiravErovi", "other"}, net::Datagram{"sync", 1, 5.5, 1005.75});
    fake().events.datagram(kFinisher, net::Datagram{"sync;1;2;3", 2, 5.5, 1005.75});
    fake().events.datagram(kFinisher, net::Datagram{"sync;x", 3, 5.5, 1005.75});
    EXPECT_EQ(fake().sent.size(), sent);
}

TEST_F(StartLink, AnswersSyncRequestsAtABoundedRate) {
    connect();
    const auto answers = [&] {
        return static_cast<size_t>(std::count_if(fake().sent.begin(), fake().sent.end(),
                                                 [](const std::string& t) { return t.rfind("sync;", 0) == 0; }));
    };
    // A peer asking nonstop: a burst is answered, then no more than the rate allows.
    for (int i = 0; i < 1000; ++i) fake().events.datagram(kFinisher, net::Datagram{"sync", uint64_t(i + 1), 5.5, 1005.75});
    EXPECT_EQ(answers(), static_cast<size_t>(TimingLink::kSyncAnswerBurst));
    main.advance(1);
    for (int i = 0; i < 1000; ++i) fake().events.datagram(kFinisher, net::Datagram{"sync", uint64_t(i + 1001), 5.5, 1005.75});
    EXPECT_EQ(answers(), static_cast<size_t>(TimingLink::kSyncAnswerBurst + TimingLink::kSyncAnswersPerSecond));
    // Asked as the timer asks, every request is answered.
    for (int i = 0; i < 50; ++i) {
        main.advance(0.7);
        const size_t before = answers();
        fake().events.datagram(kFinisher, net::Datagram{"sync", uint64_t(i + 3001), 5.5, 1005.75});
        EXPECT_EQ(answers(), before + 1);
    }
}

TEST_F(StartLink, AResultThatCannotBeShownIsRefusedInWords) {
    connect();
    struct Case {
        std::string text;
        const char* words;
    };
    for (const Case& c : {
             Case{"result;-5.00; km/h", "the value is below 0"},
             Case{"result;inf; km/h;inf", "the value is not a number"},
             Case{"result;90.000;\x1b[2J km/h;90", "the unit holds control characters, line breaks or direction marks"},
             Case{"result;90.000; km/h\n;90", "the unit holds control characters, line breaks or direction marks"},
             Case{"result;90.000;\u202E km/h;90", "the unit holds control characters, line breaks or direction marks"},
         }) {
        fake().events.received(kFinisher, c.text);
        main.runDue();
        EXPECT_EQ(heard.lines.back(), "refused: " + std::string(kResultRefusedText) + c.words) << c.text;
    }
    EXPECT_FALSE(std::any_of(heard.lines.begin(), heard.lines.end(), [](const std::string& l) { return l.rfind("result", 0) == 0; }));
}

TEST_F(StartLink, ADropEndsOnlyTheLinkItCameFromAndAdvertisesAgainLater) {
    connect();
    FakePeerLink* first = &fake();
    const auto firstEvents = first->events;
    link->reConnect();  // by hand: a new link, while the first one's drop is still on its way
    ASSERT_EQ(factory.made.size(), 2u);
    EXPECT_TRUE(factory.isDestroyed(0));
    firstEvents.stateChanged(kFinisher, net::PeerState::notConnected);
    main.advance(6);
    EXPECT_FALSE(factory.isDestroyed(1));
    EXPECT_EQ(factory.made.size(), 2u);

    // The current link's own drop: ended at once, advertising again 5 s later.
    ASSERT_EQ(invite(kFinisher), true);
    fake().events.stateChanged(kFinisher, net::PeerState::connected);
    const auto dropped = fake().events.stateChanged;  // the link goes inside its own callback
    dropped(kFinisher, net::PeerState::notConnected);
    EXPECT_TRUE(factory.isDestroyed(1));
    main.runDue();
    EXPECT_EQ(heard.lines.back(), "!" + std::string(kConnectionLostText));
    main.advance(4.9);
    EXPECT_EQ(factory.made.size(), 2u);
    main.advance(0.2);
    ASSERT_EQ(factory.made.size(), 3u);
    EXPECT_TRUE(fake().advertising);
}

TEST_F(StartLink, ATeardownCancelsTheReconnection) {
    connect();
    const auto dropped = fake().events.stateChanged;
    dropped(kFinisher, net::PeerState::notConnected);
    main.runDue();
    link->tearDownMultipeer();
    main.advance(10);
    EXPECT_EQ(factory.made.size(), 1u);
    EXPECT_FALSE(link->hasRole());
}

TEST_F(StartLink, PassesOnTheResultAndTheArming) {
    connect();
    fake().events.received(kFinisher, "result;90.000; km/h");
    fake().events.received(kFinisher, "active;");
    fake().events.received(kFinisher, "start;5");  // a start device takes no start
    main.runDue();
    const std::vector<std::string> tail(heard.lines.end() - 2, heard.lines.end());
    EXPECT_EQ(tail, (std::vector<std::string>{"result " + std::to_string(90.0) + " km/h", "armed"}));
    EXPECT_TRUE(link->sendStart(12.5));
    EXPECT_EQ(fake().sent.back(), startMessage(12.5));
}

}  // namespace
}  // namespace meters
