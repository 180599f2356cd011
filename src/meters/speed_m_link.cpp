#include "meters/speed_m_link.h"

#include "meters/remote_cam_messages.h"
#include "platform/core/log.h"

namespace meters {

SpeedMLink::SpeedMLink(net::PeerLinkFactory factory, dispatch::MainQueue& main, Show show, double reconnectDelay)
    : PeerLinkEnd(std::move(factory), main), show_(std::move(show)), reconnectDelay_(reconnectDelay) {}

SpeedMLink::~SpeedMLink() {
    lifetime_.end();
    reconnect_.cancel();
    takeLink().reset();
}

bool SpeedMLink::linked() const {
    std::lock_guard lock(mutex_);
    return link_ != nullptr;
}

void SpeedMLink::connectCam() {
    std::lock_guard lock(mutex_);
    if (link_ || connected_.load()) return;
    if (show_) show_(kCameraYellow, "Connecting");
    // The camera's messages are not read: the link only sends.
    openLinkLocked(kSpeedMName, [this](uint64_t generation) {
        net::PeerEvents events;
        events.invitation = [this, generation](const net::PeerId& from, std::function<void(bool)> answer) {
            onInvitation(generation, from, answer);
        };
        events.stateChanged = [this, generation](const net::PeerId& peer, net::PeerState state) {
            onState(generation, peer, state);
        };
        return events;
    }).startAdvertising();
}

void SpeedMLink::onInvitation(uint64_t generation, const net::PeerId& from, const std::function<void(bool)>& answer) {
    {
        std::lock_guard lock(mutex_);
        if (generation != generation_) return;
    }
    qlog::line("invited " + from.displayName);
    // Any other name is declined at once, so it holds no place among the waiting invitations.
    answer(sameNameIgnoringCase(from.displayName, kRemoteCamName));
}

void SpeedMLink::onState(uint64_t generation, const net::PeerId& peer, net::PeerState state) {
    if (state == net::PeerState::connected) {
        std::string text;
        {
            std::lock_guard lock(mutex_);
            if (!isCurrentLocked(generation)) return;
            const std::string host = link_->address(peer);
            cameras_[peer.uid] = peer.displayName + (host.empty() ? "" : " at " + host);
            connected_ = true;
            link_->stopAdvertising();
            text = connectedTextLocked();
        }
        post([this, text] {
            if (show_) show_(kCameraGreen, text);
        });
        return;
    }
    if (state != net::PeerState::notConnected) return;
    std::unique_ptr<net::PeerLink> dropped;
    std::string others;
    {
        std::lock_guard lock(mutex_);
        // Only the last connected camera's drop ends the session; a peer that never joined, or
        // one of several, changes nothing for the others but the list of cameras shown.
        if (generation != generation_ || cameras_.erase(peer.uid) == 0) return;
        if (cameras_.empty()) {
            connected_ = false;
            dropped = std::move(link_);
        } else {
            others = connectedTextLocked();
        }
    }
    if (!others.empty()) {
        post([this, others] {
            if (show_) show_(kCameraGreen, others);
        });
        return;
    }
    post([this] {
        if (show_) show_(kCameraRed, "No connection");
        reconnect_.cancel();
        reconnect_ = main_.postAfter(reconnectDelay_, lifetime_.wrap([this] { connectCam(); }));
    });
    // Ended here, on its own thread (a link may be destroyed in its own callback): its callbacks
    // point at this object, so none may come once it is out of our hands.
    dropped.reset();
}

std::string SpeedMLink::connectedTextLocked() const {
    std::string text = "Connected";
    for (const auto& [uid, camera] : cameras_) text += "\n" + camera;
    return text;
}

std::unique_ptr<net::PeerLink> SpeedMLink::takeLink() {
    std::lock_guard lock(mutex_);
    cameras_.clear();
    return takeLinkLocked();
}

void SpeedMLink::tearDownMultipeer() {
    if (main_.isCurrent()) reconnect_.cancel();
    else post([this] { reconnect_.cancel(); });
    // Destroyed outside the lock: its thread may be waiting for the lock in a callback.
    takeLink().reset();
}

void SpeedMLink::sendMess(const std::string& text) {
    std::lock_guard lock(mutex_);
    if (link_ && connected_.load()) link_->send(text, net::SendMode::reliable);
}

}  // namespace meters
