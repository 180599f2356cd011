#pragma once
// One timing device's end of the peer link, in either role:
// - start device ("StartSender"): advertises, takes the invitation of one peer named "DiravErovi"
//   (in any letter case; any other, or a second while one is in the session, is declined),
//   answers each "sync" at once on the link's own thread (at most kSyncAnswersPerSecond of them,
//   with a burst of kSyncAnswerBurst), and after a drop tears its link down and advertises again a
//   few seconds later (also when an invitation it took was withdrawn before the session was made);
// - finish device ("DiravErovi"): browses for a peer named exactly "StartSender", invites it when
//   the user synchronises, sends "sync" every 0.7 s and, once the store is full, every 7 s, and
//   keeps the clock estimate (SyncEstimator) from the link's own send and receive stamps.
//
// Threads: the role calls (reConnect, setUpPP, startSync, tearDownMultipeer) and the timers run on
// the main queue; the link's events come on its threads. Every use of the link is made under one
// lock, so the link's operations never run side by side; an event of a link that has been ended
// (a newer one may be in use) is ignored, and a teardown ends only the link it was meant for.
// The listener hears everything on the main queue, in the order it happened on the link, and
// nothing once this object is gone.
#include <functional>
#include <optional>
#include <string>

#include "meters/peer_link_end.h"
#include "meters/sync_estimator.h"

namespace meters {

// What the settings screen shows of the synchronisation: its text, progress bar and button.
struct SyncDisplay {
    std::string text;
    float progress = 0;         // kept samples / 12
    bool syncEnabled = false;   // the synchronise button (alpha 1, else 0.5)
    bool operator==(const SyncDisplay&) const = default;
};

class TimingLinkListener {
public:
    virtual ~TimingLinkListener() = default;
    // The info label: its text and whether it is shown as an alarm (red) rather than plain (white).
    virtual void infoShown(const std::string& /*text*/, bool /*alarm*/) {}
    // The synchronisation's progress for the info label, shown as plain text: the listener may
    // keep words of its own in the label instead.
    virtual void syncInfoShown(const std::string& text) { infoShown(text, false); }
    // A start or a result from the peer that cannot be used: the words that say so.
    virtual void messageRefused(const std::string& /*words*/) {}
    virtual void reconnectShown(bool /*shown*/) {}
    virtual void syncChanged(const SyncDisplay&) {}
    // "active;": the peer armed.
    virtual void peerArmed() {}
    // "start;": the start device's crossing time on this device's clock; none when no clock sample
    // has been taken since the last synchronise (the time cannot be converted). `placing`: how far
    // the start device says its time may be off, none from a device that does not say.
    virtual void startReceived(std::optional<double> /*localTime*/, std::optional<double> /*placing*/) {}
    // "result;": the finish device's value and unit text.
    virtual void resultReceived(double /*value*/, const std::string& /*unit*/) {}
};

class TimingLink final : public PeerLinkEnd {
public:
    // What a start device answers at most: far more than the timer asks for, far fewer than a
    // peer sending nonstop would have it answer.
    static constexpr double kSyncAnswersPerSecond = 20;
    static constexpr double kSyncAnswerBurst = 20;
    // A start time that lies after its own arrival by more than the clock's error and this is
    // refused: no crossing is reported before it is seen.
    static constexpr double kStartArrivalSlack = 0.005;

    struct Options {
        double reconnectDelay = 5;
        double inviteTimeout = 10;
        double fastInterval = 0.7;  // the sync timer until the store is full
        double slowInterval = 7;    // and after
        double frameTime = 1.0 / 30;  // the camera's frame time, which the clock's error is graded against
        // The clock the link stamps with (monotonic seconds), read around each "sync" sent so
        // that the answer's echo of the link's stamp can be matched to it.
        std::function<double()> clock;
    };

    TimingLink(net::PeerLinkFactory factory, dispatch::MainQueue& main, TimingLinkListener& listener, Options options);
    ~TimingLink();

    // Main queue. Each replaces the link an earlier call made.
    void reConnect();  // the start device's role
    void setUpPP();    // the finish device's role
    // Finish device: a new sample store, the invitation and the 0.7 s timer (a timer still running
    // is stopped first). Without a found start device only the store is cleared.
    void startSync();
    // Ends the link, the sync timer and a pending reconnection. Any thread.
    void tearDownMultipeer();
    // Stops the sync timer (leaving the screen). Main queue.
    void stopSyncTimer();
    // The timer's tick: a "sync" to the start device. Main queue.
    void sendSync();

    // Reliable sends to the connected peer; false when nothing went out. Any thread.
    bool sendActive();
    bool sendStart(double triggerTime, std::optional<double> placing = std::nullopt);
    bool sendResult(double value, const std::string& unitText);

    bool isStartSender() const;
    bool hasRole() const;  // a link is up (advertising, browsing or in a session)
    // The clock estimate (start clock minus this clock); none without a sample since startSync().
    std::optional<double> clockOffset() const;
    // The same for the moment `now` on this clock, with the clocks' drift followed.
    std::optional<double> clockOffsetAt(double now) const;
    size_t samples() const;
    // The bound on the clock estimate's error at the newest sample, and at the moment `now`.
    double syncError() const;
    double syncErrorAt(double now) const;
    // The camera's frame time, for the grade of the clock's error. Main queue.
    void setFrameTime(double seconds);
    double syncInterval() const;  // the running timer's interval, 0 when none runs
    SyncDisplay syncDisplay() const;  // main queue

private:
    enum class Role { none, startSender, diravErovi };
    // An answer is taken for the "sync" sent last only when it echoes a stamp taken between these
    // two readings of the clock, and only once.
    struct PendingSync {
        double issuedAt = 0, returnedAt = 0;
        bool open = false;
    };

    template <typename Start>
    void openRole(Role role, const char* name, Start start);
    void onInvitation(uint64_t generation, const net::PeerId& from, const std::function<void(bool)>& answer);
    void onState(uint64_t generation, const net::PeerId& peer, net::PeerState state);
    void onFound(uint64_t generation, const net::PeerId& peer);
    void onLost(uint64_t generation, const net::PeerId& peer);
    void onBrowsingFailed(uint64_t generation, const std::string& error);
    void onReceived(uint64_t generation, const std::string& text);
    void onDatagram(uint64_t generation, const net::PeerId& from, const net::Datagram& datagram);
    void takeSample(const net::Datagram& datagram, double askerSentAt, double receivedAt);
    void answerSync(const net::PeerId& from, const net::Datagram& request);
    void takeStart(double time, std::optional<double> placing);
    bool sendReliable(const std::string& text);
    void startTimer(double interval);  // main queue
    void stopTimer();                  // main queue
    void showSync(const std::function<void(SyncDisplay&)>& change);  // main queue
    std::unique_ptr<net::PeerLink> takeLink();
    double now() const;

    TimingLinkListener& listener_;
    Options options_;

    // Under mutex_ (PeerLinkEnd's lock).
    Role role_ = Role::none;
    std::optional<net::PeerId> foundPeer_;    // finish device: the start device found
    std::optional<net::PeerId> sessionPeer_;  // the one peer in the session
    SyncEstimator estimator_;
    PendingSync pending_;
    double repeat_ = 0;  // the sync timer's interval; 0 when none runs
    double frameTime_ = 0;
    // Start device: the answers it may still give now, and when that was counted.
    double answerTokens_ = kSyncAnswerBurst, tokensAt_ = 0;

    // Main queue only.
    dispatch::Cancel syncTimer_, reconnect_;
    SyncDisplay display_;
};

}  // namespace meters
