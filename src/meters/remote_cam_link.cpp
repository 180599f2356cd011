/*
 * Finds the meter, joins it and turns its messages into camera work. Link callbacks check their
 * generation under mutex_; handleMessage then changes the picture state under stateMutex_,
 * collects what is to be done in an Actions value, and act carries it out with the lock released.
 * For a still taken at the detection, the save happens at whichever comes second: at the speed if
 * the still is there, in stillTaken if the speed came first. Screen changes are only flagged, and
 * showScreen reads the newest state on the main queue.
 */
#include "meters/remote_cam_link.h"

#include "meters/remote_cam_messages.h"
#include "platform/core/log.h"

namespace meters {

RemoteCamLink::RemoteCamLink(net::PeerLinkFactory factory, dispatch::MainQueue& main, Camera camera, double inviteTimeout)
    : PeerLinkEnd(std::move(factory), main), camera_(std::move(camera)), inviteTimeout_(inviteTimeout) {}

RemoteCamLink::~RemoteCamLink() {
    // Ended first, so that calls already posted to the main queue, which hold this object's
    // address, do nothing from here on.
    lifetime_.end();
    tearDownMultipeer();
}

void RemoteCamLink::setUpPP() {
    std::lock_guard lock(mutex_);
    // A second call while a link is there keeps that link and its generation.
    if (link_) return;
    openLinkLocked(kRemoteCamName, [this](uint64_t generation) {
        net::PeerEvents events;
        events.found = [this, generation](const net::PeerId& peer) { onFound(generation, peer); };
        events.lost = [this, generation](const net::PeerId&) { onLost(generation); };
        events.browsingFailed = [](const std::string& error) { qlog::line("browsing did not start: " + error); };
        events.stateChanged = [this, generation](const net::PeerId&, net::PeerState state) {
            onState(generation, state);
        };
        events.received = [this, generation](const net::PeerId&, const std::string& text) {
            {
                std::lock_guard lock(mutex_);
                // A message from an ended link must not touch the picture state. The lock is let
                // go before handleMessage, which runs camera callbacks.
                if (generation != generation_) return;
            }
            handleMessage(text);
        };
        return events;
    }).startBrowsing();
}

void RemoteCamLink::tearDownMultipeer() {
    std::unique_ptr<net::PeerLink> link;
    {
        std::lock_guard lock(mutex_);
        link = takeLinkLocked();
    }
    link.reset();  // outside the lock: its thread may be waiting for it in a callback
}

void RemoteCamLink::onFound(uint64_t generation, const net::PeerId& peer) {
    if (peer.displayName != kSpeedMName) return;
    {
        std::lock_guard lock(mutex_);
        if (!isCurrentLocked(generation)) return;
        // Browsing stops once the meter is invited; onLost, or onState when the join fails or
        // drops, starts it again.
        link_->stopBrowsing();
        link_->invite(peer, inviteTimeout_);
    }
    post([this] {
        if (camera_.showConnection) camera_.showConnection(kFoundText);
    });
}

void RemoteCamLink::onLost(uint64_t generation) {
    std::lock_guard lock(mutex_);
    if (isCurrentLocked(generation)) link_->startBrowsing();
}

void RemoteCamLink::onState(uint64_t generation, net::PeerState state) {
    // Connecting is not yet an outcome: let through, it would count as not connected and restart
    // browsing in the middle of the join.
    if (state == net::PeerState::connecting) return;
    {
        std::lock_guard lock(mutex_);
        if (!isCurrentLocked(generation)) return;
        connected_ = state == net::PeerState::connected;
        if (!connected_) link_->startBrowsing();
    }
    const std::string text = state == net::PeerState::connected ? kConnectedText : kNotInRangeText;
    post([this, text] {
        if (camera_.showConnection) camera_.showConnection(text);
    });
}

void RemoteCamLink::handleMessage(const std::string& text) {
    const std::vector<std::string> fields = remoteFields(text);
    if (fields.empty()) {
        qlog::line("remote camera: a message with too many fields is ignored");
        return;
    }
    const std::string& verb = fields[0];
    // Only "reset" may come alone. The other two verbs need field 1, which is read below without a
    // further check.
    if (verb != "reset" && (fields.size() < 2 || (verb != "shoot" && verb != "speed"))) return;
    // Asked before stateMutex_ is taken, so the callback does not run under the lock.
    const int index = verb == "shoot" && camera_.directionIndex ? camera_.directionIndex() : 0;
    Actions a;
    {
        std::lock_guard lock(stateMutex_);
        if (verb == "reset") {
            // capturing_ is left as it is: a still on its way still ends in stillTaken or
            // stillFailed.
            backImg_ = haveStill_ = savedForDetection_ = speedForDetection_ = false;
            dateString_.clear();
            clearPending_ = true;
            speedPending_ = false;  // a speed that follows is shown after the cleared label
            a.showScreen = showLocked();
        } else if (verb == "shoot") {
            // A new detection: its still is the one taken now, or the one taken for its speed.
            haveStill_ = savedForDetection_ = speedForDetection_ = false;
            // "shoot#1" with index 1 and "shoot#0" with index 0 both match and shoot now;
            // "shoot#1" with index 0 waits for the speed.
            const bool now = fieldAsBool(fields[1]) == (index == 1);
            a.capture = now && startCaptureLocked();
            // True as well when the side matches but no capture could start. A still from an
            // earlier request that lands before the speed is then passed over, and the speed asks
            // for a new one.
            backImg_ = !a.capture;
        } else {
            speedText_ = fields[1];
            if (fields.size() > 2) dateString_ = fields[2];
            speedForDetection_ = true;
            speedPending_ = true;
            a.showScreen = showLocked();
            // One still per detection: later speeds for it change the label only. Without a still
            // from the detection (the camera joined late, or the capture failed) one is taken now,
            // so the result is not lost; a still on its way is saved when it arrives.
            if (!savedForDetection_) {
                // With backImg_ set, the still at hand was not taken for this detection, so it is
                // not used.
                if (haveStill_ && !backImg_) {
                    a.save = saveLocked();
                } else {
                    backImg_ = true;
                    // If a still is already on its way this starts nothing, and backImg_ makes
                    // stillTaken save that one.
                    a.capture = startCaptureLocked();
                }
            }
        }
        // Copied under the lock, so act saves with a speed and date that belong together.
        a.speed = speedText_;
        a.date = dateString_;
    }
    act(a);
}

bool RemoteCamLink::startCaptureLocked() {
    if (capturing_) return false;  // the still on its way serves
    // The budget is asked only when no still is on its way, so a request served by that still does
    // not draw on it.
    if (!stills_.take(main_.now())) {
        qlog::line("remote camera: stills asked for faster than the camera takes them; none taken for this detection");
        return false;
    }
    capturing_ = true;
    return true;
}

// Marks the detection as served and the still as used up, so neither a later speed nor a late
// still saves again for it.
bool RemoteCamLink::saveLocked() {
    savedForDetection_ = true;
    haveStill_ = false;
    return true;
}

bool RemoteCamLink::showLocked() {
    // The queued change reads the state when it runs: three speeds before that give one post,
    // showing the third text.
    if (screenChangeQueued_) return false;
    screenChangeQueued_ = true;
    return true;
}

// Call without stateMutex_: a capture that reports back at once enters stillTaken or stillFailed,
// which lock it and would deadlock.
void RemoteCamLink::act(const Actions& a) {
    if (a.showScreen) post([this] { showScreen(); });
    if (a.capture && camera_.captureStillImage) camera_.captureStillImage();
    // With no capture callback nothing would report back, and capturing_ would stay set and block
    // later stills.
    if (a.capture && !camera_.captureStillImage) stillFailed();
    if (a.save && camera_.saveSnap) camera_.saveSnap(a.speed, a.date);
}

void RemoteCamLink::showScreen() {
    bool clear, speed;
    std::string text;
    {
        std::lock_guard lock(stateMutex_);
        clear = clearPending_;
        speed = speedPending_;
        text = speedText_;
        // Lowered before the camera callbacks run, so a message arriving during them queues a new
        // change instead of being missed.
        clearPending_ = speedPending_ = screenChangeQueued_ = false;
    }
    // Clearing goes first: a "reset" followed by a speed ends with the new speed on the label.
    if (clear) {
        if (camera_.clearSnapshot) camera_.clearSnapshot();
        if (camera_.showSpeed) camera_.showSpeed("");
    }
    if (speed && camera_.showSpeed) camera_.showSpeed(text);
}

void RemoteCamLink::stillTaken() {
    Actions a;
    {
        std::lock_guard lock(stateMutex_);
        capturing_ = false;
        haveStill_ = true;
        // Without a speed yet the still is kept, and the speed's message decides whether to save
        // it.
        if (backImg_ && speedForDetection_ && !savedForDetection_) a.save = saveLocked();
        a.speed = speedText_;
        a.date = dateString_;
    }
    act(a);
}

// Only lets the next request through. A later speed for the same detection asks again, as nothing
// was saved for it.
void RemoteCamLink::stillFailed() {
    std::lock_guard lock(stateMutex_);
    capturing_ = false;
}

bool RemoteCamLink::backImg() const {
    std::lock_guard lock(stateMutex_);
    return backImg_;
}

std::string RemoteCamLink::dateString() const {
    std::lock_guard lock(stateMutex_);
    return dateString_;
}

std::string RemoteCamLink::speedText() const {
    std::lock_guard lock(stateMutex_);
    return speedText_;
}

}  // namespace meters
