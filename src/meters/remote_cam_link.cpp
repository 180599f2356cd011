#include "meters/remote_cam_link.h"

#include "meters/remote_cam_messages.h"
#include "platform/core/log.h"

namespace meters {

RemoteCamLink::RemoteCamLink(net::PeerLinkFactory factory, dispatch::MainQueue& main, Camera camera, double inviteTimeout)
    : PeerLinkEnd(std::move(factory), main), camera_(std::move(camera)), inviteTimeout_(inviteTimeout) {}

RemoteCamLink::~RemoteCamLink() {
    lifetime_.end();
    tearDownMultipeer();
}

void RemoteCamLink::setUpPP() {
    std::lock_guard lock(mutex_);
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

void RemoteCamLink::takeStill() {
    stillPending_ = true;
    if (camera_.captureStillImage) camera_.captureStillImage();
}

void RemoteCamLink::handleMessage(const std::string& text) {
    const std::vector<std::string> fields = remoteFields(text);
    if (fields.empty()) {
        qlog::line("remote camera: a message with too many fields is ignored");
        return;
    }
    const std::string& verb = fields[0];
    if (verb == "reset") {
        backImg_ = false;
        haveStill_ = false;
        stillPending_ = false;
        savedForDetection_ = false;
        speedShowPending_ = false;  // the speed that follows is shown after the cleared label
        {
            std::lock_guard lock(textMutex_);
            dateString_.clear();
        }
        post([this] {
            if (camera_.clearSnapshot) camera_.clearSnapshot();
            if (camera_.showSpeed) camera_.showSpeed("");
        });
        return;
    }
    if (fields.size() < 2) return;
    if (verb == "shoot") {
        savedForDetection_ = false;
        const int index = camera_.directionIndex ? camera_.directionIndex() : 0;
        if (fieldAsBool(fields[1]) == (index == 1)) takeStill();
        else backImg_ = true;
        return;
    }
    if (verb != "speed") return;
    {
        std::lock_guard lock(textMutex_);
        speedText_ = fields[1];
        if (fields.size() > 2) dateString_ = fields[2];
    }
    // One label change waits on the main queue at a time, showing the newest speed.
    if (!speedShowPending_.exchange(true)) {
        post([this] {
            speedShowPending_ = false;
            if (camera_.showSpeed) camera_.showSpeed(speedText());
        });
    }
    // One still per detection: later speeds for it change the label only.
    if (savedForDetection_.load()) return;
    // Without a still from the detection (the camera joined late, or the capture failed) one is
    // taken now, so the result is not lost; a still still on its way is saved when it arrives.
    if (backImg_.load() || !haveStill_.load()) {
        backImg_ = true;
        if (!stillPending_.load()) takeStill();
    } else {
        save();
    }
}

void RemoteCamLink::save() {
    savedForDetection_ = true;
    if (camera_.saveSnap) camera_.saveSnap(speedText(), dateString());
}

void RemoteCamLink::stillTaken() {
    stillPending_ = false;
    haveStill_ = true;
    if (backImg_.load() && !savedForDetection_.load()) save();
}

void RemoteCamLink::stillFailed() { stillPending_ = false; }

std::string RemoteCamLink::dateString() const {
    std::lock_guard lock(textMutex_);
    return dateString_;
}

std::string RemoteCamLink::speedText() const {
    std::lock_guard lock(textMutex_);
    return speedText_;
}

}  // namespace meters
