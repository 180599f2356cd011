#include "meters/timing_link.h"

#include <algorithm>

#include "meters/divad_protocol.h"
#include "meters/remote_cam_messages.h"
#include "platform/core/log.h"
#include "platform/dispatch/clock.h"

namespace meters {

TimingLink::TimingLink(net::PeerLinkFactory factory, dispatch::MainQueue& main, TimingLinkListener& listener,
                       Options options)
    : PeerLinkEnd(std::move(factory), main), listener_(listener), options_(std::move(options)) {
    if (!options_.clock) options_.clock = dispatch::monotonicNow;
    frameTime_ = options_.frameTime;
}

TimingLink::~TimingLink() {
    lifetime_.end();
    syncTimer_.cancel();
    reconnect_.cancel();
    takeLink().reset();
}

double TimingLink::now() const { return options_.clock(); }

template <typename Start>
void TimingLink::openRole(Role role, const char* name, Start start) {
    std::unique_ptr<net::PeerLink> old;
    {
        std::lock_guard lock(mutex_);
        old = takeLinkLocked();
        role_ = role;
        foundPeer_.reset();
        sessionPeer_.reset();
        pending_ = {};
        repeat_ = 0;
        answerTokens_ = kSyncAnswerBurst;
        tokensAt_ = now();
        start(openLinkLocked(name, [this](uint64_t generation) {
            net::PeerEvents events;
            events.invitation = [this, generation](const net::PeerId& from, std::function<void(bool)> answer) {
                onInvitation(generation, from, answer);
            };
            events.found = [this, generation](const net::PeerId& peer) { onFound(generation, peer); };
            events.lost = [this, generation](const net::PeerId& peer) { onLost(generation, peer); };
            events.browsingFailed = [this, generation](const std::string& error) { onBrowsingFailed(generation, error); };
            events.stateChanged = [this, generation](const net::PeerId& peer, net::PeerState state) {
                onState(generation, peer, state);
            };
            events.received = [this, generation](const net::PeerId&, const std::string& text) {
                onReceived(generation, text);
            };
            events.datagram = [this, generation](const net::PeerId& from, const net::Datagram& datagram) {
                onDatagram(generation, from, datagram);
            };
            return events;
        }));
    }
    old.reset();  // outside the lock: its thread may be waiting for it in a callback
}

void TimingLink::reConnect() {
    stopTimer();
    reconnect_.cancel();
    openRole(Role::startSender, kStartSenderName, [](net::PeerLink& link) { link.startAdvertising(); });
    listener_.infoShown(kBroadcastingText, false);
    listener_.reconnectShown(false);
}

void TimingLink::setUpPP() {
    stopTimer();
    reconnect_.cancel();
    openRole(Role::diravErovi, kDiravEroviName, [](net::PeerLink& link) { link.startBrowsing(); });
    showSync([](SyncDisplay& d) {
        d.text = kSearchingText;
        d.syncEnabled = false;
    });
}

void TimingLink::startSync() {
    stopTimer();  // a timer still running would tick beside the new one
    {
        std::lock_guard lock(mutex_);
        estimator_.clear();
        pending_ = {};
        qlog::line("startSync " + (foundPeer_ ? foundPeer_->displayName : std::string("(none)")));
        if (!link_ || role_ != Role::diravErovi || !foundPeer_) return;
        link_->invite(*foundPeer_, options_.inviteTimeout);
        repeat_ = options_.fastInterval;
    }
    startTimer(options_.fastInterval);
    showSync([](SyncDisplay& d) {
        d.text = kSynchronizingText;
        d.syncEnabled = false;
        d.progress = 0;
    });
}

void TimingLink::startTimer(double interval) {
    syncTimer_.cancel();
    syncTimer_ = main_.repeat(interval, lifetime_.wrap([this] { sendSync(); }));
}

void TimingLink::stopTimer() {
    syncTimer_.cancel();
    syncTimer_ = {};
    std::lock_guard lock(mutex_);
    repeat_ = 0;
}

void TimingLink::stopSyncTimer() { stopTimer(); }

void TimingLink::sendSync() {
    std::lock_guard lock(mutex_);
    if (!link_ || role_ != Role::diravErovi || !sessionPeer_) return;
    // The link stamps the datagram between these two readings; the answer echoes that stamp.
    pending_.issuedAt = now();
    const bool sent = link_->sendTo(*sessionPeer_, syncRequest());
    pending_.returnedAt = now();
    pending_.open = sent;
}

void TimingLink::onInvitation(uint64_t generation, const net::PeerId& from, const std::function<void(bool)>& answer) {
    bool accept = false;
    {
        std::lock_guard lock(mutex_);
        if (!isCurrentLocked(generation) || role_ != Role::startSender) return;
        // One session at a time: a second finish device is declined while one is in it.
        accept = sameNameIgnoringCase(from.displayName, kDiravEroviName) && !sessionPeer_;
        if (accept) sessionPeer_ = from;
    }
    qlog::line("invited " + from.displayName + (accept ? "" : ", declined"));
    answer(accept);
}

void TimingLink::onFound(uint64_t generation, const net::PeerId& peer) {
    qlog::line("found Peer " + peer.displayName);
    if (peer.displayName != kStartSenderName) return;
    {
        std::lock_guard lock(mutex_);
        if (!isCurrentLocked(generation) || role_ != Role::diravErovi || sessionPeer_) return;
        foundPeer_ = peer;
        link_->stopBrowsing();
    }
    post([this] {
        showSync([](SyncDisplay& d) {
            d.text = kStartSenderFoundText;
            d.syncEnabled = true;
        });
        listener_.infoShown(kNotSynchronizedText, false);
    });
}

void TimingLink::onLost(uint64_t generation, const net::PeerId&) {
    {
        std::lock_guard lock(mutex_);
        if (!isCurrentLocked(generation) || role_ != Role::diravErovi) return;
        pending_ = {};
        link_->startBrowsing();
    }
    post([this] {
        stopTimer();
        showSync([](SyncDisplay& d) {
            d.text = kLostStartSenderText;
            d.syncEnabled = false;
            d.progress = 0;
        });
        listener_.infoShown(kNoConnectionText, false);
    });
}

void TimingLink::onBrowsingFailed(uint64_t generation, const std::string& error) {
    {
        std::lock_guard lock(mutex_);
        if (!isCurrentLocked(generation)) return;
    }
    const std::string text = browsingErrorText(error);
    qlog::line(text);
    post([this, text] {
        showSync([&](SyncDisplay& d) {
            d.text = text;
            d.syncEnabled = false;
        });
        listener_.infoShown(kNoConnectionText, false);
    });
}

void TimingLink::onState(uint64_t generation, const net::PeerId& peer, net::PeerState state) {
    qlog::line("didChangeState " + std::to_string(static_cast<int>(state)) + "  " + peer.displayName);
    std::unique_ptr<net::PeerLink> dropped;
    std::string syncText;
    bool sender = false, isConnected = false;
    {
        std::lock_guard lock(mutex_);
        if (!isCurrentLocked(generation)) return;
        sender = role_ == Role::startSender;
        const bool ours = sessionPeer_ && sessionPeer_->uid == peer.uid;
        if (sender) {
            // Only the peer this device took into its session counts.
            if (!ours) return;
            if (state == net::PeerState::connected) {
                connected_ = true;
                link_->stopAdvertising();
            } else if (state == net::PeerState::notConnected) {
                // The session went: this link ends here (a newer one is never touched), and the
                // role starts again a few seconds later.
                sessionPeer_.reset();
                dropped = takeLinkLocked();
            }
        } else {
            if (state == net::PeerState::connected) {
                if (!foundPeer_ || foundPeer_->uid != peer.uid) return;
                sessionPeer_ = peer;
                connected_ = true;
                syncText = kSenderConnectedText;
            } else if (state == net::PeerState::notConnected) {
                if (!ours && !(foundPeer_ && foundPeer_->uid == peer.uid)) return;
                sessionPeer_.reset();
                connected_ = false;
                pending_ = {};
                repeat_ = 0;
                link_->startBrowsing();
                syncText = kNotInRangeSenderText;
            }
        }
        isConnected = connected_.load();
    }
    if (sender) {
        const bool lost = dropped != nullptr;
        post([this, isConnected, lost] {
            listener_.infoShown(isConnected ? kLinkConnectedText : kConnectionLostText, !isConnected);
            listener_.reconnectShown(!isConnected);
            if (lost) {
                reconnect_.cancel();
                reconnect_ = main_.postAfter(options_.reconnectDelay, lifetime_.wrap([this] { reConnect(); }));
            }
        });
        dropped.reset();  // on its own thread: none of its callbacks may come once it is out of our hands
        return;
    }
    const bool stop = state == net::PeerState::notConnected;
    post([this, syncText, stop, isConnected] {
        if (stop) stopTimer();
        showSync([&](SyncDisplay& d) {
            d.text = syncText;
            if (!isConnected) d.syncEnabled = false;
        });
        listener_.infoShown(syncText, false);
    });
}

void TimingLink::onReceived(uint64_t generation, const std::string& text) {
    std::string why;
    const auto message = readTimingMessage(text, &why);
    std::lock_guard lock(mutex_);
    if (!isCurrentLocked(generation)) return;
    if (!message) {
        // A start or a result that cannot be used is said so on the screen of the role that takes
        // it; anything else is none of ours.
        const auto verb = timingVerb(text);
        const bool start = verb == TimingMessage::Verb::start && role_ == Role::diravErovi;
        const bool result = verb == TimingMessage::Verb::result && role_ == Role::startSender;
        qlog::line("timing message refused: " + why);
        if (start || result) {
            const std::string words = (start ? kStartRefusedText : kResultRefusedText) + why;
            post([this, words] { listener_.messageRefused(words); });
        }
        return;
    }
    // Posted in the order they came, so an "active;" is handled before the "start;" behind it.
    switch (message->verb) {
    case TimingMessage::Verb::active:
        post([this] { listener_.peerArmed(); });
        break;
    case TimingMessage::Verb::start:
        if (role_ == Role::diravErovi) takeStart(message->time, message->placing);
        break;
    case TimingMessage::Verb::result:
        if (role_ == Role::startSender) {
            const double value = message->value;
            const std::string unit = message->unit;
            post([this, value, unit] { listener_.resultReceived(value, unit); });
        }
        break;
    case TimingMessage::Verb::sync:
        break;  // clock samples travel as datagrams
    }
}

// With mutex_ held: the start device's trigger time, put on this clock. It arrives moments after
// the crossing: one older than any crossing takes, or later than its own arrival beyond what the
// clock estimate may be off by, is no crossing's.
void TimingLink::takeStart(double time, std::optional<double> placing) {
    const double arrived = now();
    const auto offset = estimator_.offsetAt(arrived);
    if (!offset) {
        post([this, placing] { listener_.startReceived(std::nullopt, placing); });
        return;
    }
    const double local = time - *offset;
    std::string why;
    if (!(arrived - local <= kMaxStartAge)) why = "it is older than any crossing takes";
    else if (local - arrived > estimator_.errorAt(arrived) + kStartArrivalSlack) why = "it is later than its arrival";
    if (!why.empty()) {
        qlog::line("start " + std::to_string(time) + " s refused: " + why);
        post([this, words = kStartRefusedText + why] { listener_.messageRefused(words); });
        return;
    }
    post([this, local, placing] { listener_.startReceived(local, placing); });
}

void TimingLink::onDatagram(uint64_t generation, const net::PeerId& from, const net::Datagram& datagram) {
    const auto message = readTimingMessage(datagram.text);
    if (!message || message->verb != TimingMessage::Verb::sync) return;
    std::lock_guard lock(mutex_);
    if (!isCurrentLocked(generation) || !sessionPeer_ || sessionPeer_->uid != from.uid) return;
    if (role_ == Role::startSender) {
        if (!message->senderTime) answerSync(from, datagram);
        return;
    }
    if (role_ != Role::diravErovi || !message->senderTime) return;
    // Without the echo an answer cannot be told from a late answer to an earlier "sync".
    if (!message->askerSentAt || !message->receivedAt) return;
    takeSample(datagram, *message->askerSentAt, *message->receivedAt);
}

// With mutex_ held: a request answered at once, from here, with its stamps; a peer that asks
// faster than kSyncAnswersPerSecond (over a burst) is answered at that rate and no faster.
void TimingLink::answerSync(const net::PeerId& from, const net::Datagram& request) {
    const double t = now();
    answerTokens_ = std::min(kSyncAnswerBurst, answerTokens_ + std::max(0.0, t - tokensAt_) * kSyncAnswersPerSecond);
    tokensAt_ = t;
    if (answerTokens_ < 1) return;
    answerTokens_ -= 1;
    link_->sendTo(from, syncAnswer(request.receivedAt, request.sentAt, request.receivedAt));
}

// With mutex_ held.
void TimingLink::takeSample(const net::Datagram& datagram, double askerSentAt, double receivedAt) {
    // One answer per "sync": the one that echoes the stamp of the last "sync" sent, once.
    if (!pending_.open || askerSentAt < pending_.issuedAt || askerSentAt > pending_.returnedAt) return;
    pending_.open = false;
    // Four stamps: t1 our send, t2 its receipt, t3 its answer, t4 our receipt.
    const auto update = estimator_.add({askerSentAt, receivedAt, datagram.sentAt, datagram.receivedAt});
    if (update.stepped > 0)
        qlog::line("clock step: " + std::to_string(update.stepped) + " older samples disagree with the newest and went");
    if (update.outcome != SyncEstimator::Outcome::kept) return;
    // The quick timer gives way to the slow one once, when the store first overflows; the switch
    // is decided here, under the lock, so it is made once however the answers and ticks interleave.
    const bool slowDown = update.overflowed && repeat_ > 0 && repeat_ < options_.slowInterval;
    if (slowDown) repeat_ = options_.slowInterval;
    const size_t n = estimator_.size();
    const std::string text = syncProgressText(n, estimator_.error(), frameTime_);
    const uint64_t generation = generation_;
    post([this, slowDown, text, n, generation] {
        if (slowDown) {
            bool still = false;
            {
                std::lock_guard lock(mutex_);
                still = generation == generation_ && repeat_ == options_.slowInterval;
            }
            if (still) {
                startTimer(options_.slowInterval);
                listener_.syncInfoShown(kReadyToReceiveText);
                qlog::line("restarted: 1");
            }
        }
        showSync([&](SyncDisplay& d) {
            d.text = text;
            d.progress = static_cast<float>(n) / static_cast<float>(SyncEstimator::kSamples);
            if (!connected_.load()) d.syncEnabled = false;
        });
        listener_.syncInfoShown(text);
    });
}

void TimingLink::showSync(const std::function<void(SyncDisplay&)>& change) {
    change(display_);
    listener_.syncChanged(display_);
}

std::unique_ptr<net::PeerLink> TimingLink::takeLink() {
    std::lock_guard lock(mutex_);
    role_ = Role::none;
    foundPeer_.reset();
    sessionPeer_.reset();
    pending_ = {};
    repeat_ = 0;
    return takeLinkLocked();
}

void TimingLink::tearDownMultipeer() {
    if (main_.isCurrent()) {
        stopTimer();
        reconnect_.cancel();
    } else {
        post([this] {
            stopTimer();
            reconnect_.cancel();
        });
    }
    takeLink().reset();  // outside the lock: its thread may be waiting for it in a callback
}

bool TimingLink::sendReliable(const std::string& text) {
    std::lock_guard lock(mutex_);
    return link_ && connected_.load() && link_->send(text, net::SendMode::reliable);
}

bool TimingLink::sendActive() { return sendReliable(activeMessage()); }
bool TimingLink::sendStart(double triggerTime, std::optional<double> placing) {
    return sendReliable(startMessage(triggerTime, placing));
}
bool TimingLink::sendResult(double value, const std::string& unitText) {
    return sendReliable(resultMessage(value, unitText));
}

bool TimingLink::isStartSender() const {
    std::lock_guard lock(mutex_);
    return role_ == Role::startSender;
}

bool TimingLink::hasRole() const {
    std::lock_guard lock(mutex_);
    return link_ != nullptr;
}

std::optional<double> TimingLink::clockOffset() const {
    std::lock_guard lock(mutex_);
    return estimator_.offset();
}

std::optional<double> TimingLink::clockOffsetAt(double now) const {
    std::lock_guard lock(mutex_);
    return estimator_.offsetAt(now);
}

size_t TimingLink::samples() const {
    std::lock_guard lock(mutex_);
    return estimator_.size();
}

double TimingLink::syncError() const {
    std::lock_guard lock(mutex_);
    return estimator_.error();
}

double TimingLink::syncErrorAt(double now) const {
    std::lock_guard lock(mutex_);
    return estimator_.errorAt(now);
}

void TimingLink::setFrameTime(double seconds) {
    std::lock_guard lock(mutex_);
    if (seconds > 0) frameTime_ = seconds;
}

double TimingLink::syncInterval() const {
    std::lock_guard lock(mutex_);
    return repeat_;
}

SyncDisplay TimingLink::syncDisplay() const { return display_; }

}  // namespace meters
