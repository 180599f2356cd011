#pragma once
// The meter's end of the remote-camera link: it advertises, takes the invitation of a peer named
// "RemoteCam" (in any letter case) and declines any other at once, sends the measurement's
// messages to the connected cameras and, after the last connected camera is lost, tears the link
// down and advertises again a few seconds later.
//
// Any device on the network may call itself "RemoteCam", so "Connected" is followed by a line for
// each linked camera with its name and address: a user can see a stranger, and switching the
// remote camera off and on ends its session and lets the next camera in.
//
// connectCam() runs on the main queue. tearDownMultipeer() and sendMess() are safe from any
// thread and are serialised with each other. What the link shows (icon and text) is handed to
// `show` on the main queue; nothing is shown once this object is gone.
#include <functional>
#include <map>
#include <string>

#include "meters/peer_link_end.h"
#include "meters/remote_cam_messages.h"

namespace meters {

class SpeedMLink final : public PeerLinkEnd {
public:
    using Show = std::function<void(const std::string& icon, const std::string& text)>;

    SpeedMLink(net::PeerLinkFactory factory, dispatch::MainQueue& main, Show show, double reconnectDelay = 5.0);
    ~SpeedMLink();

    // Starts advertising; nothing while advertising or connected.
    void connectCam();
    // Ends the link, and a reconnection still pending.
    void tearDownMultipeer();
    // Sends the text reliably to every connected camera; dropped when none is.
    void sendMess(const std::string& text);

    bool linked() const;  // advertising or connected

private:
    void onInvitation(uint64_t generation, const net::PeerId& from, const std::function<void(bool)>& answer);
    void onState(uint64_t generation, const net::PeerId& peer, net::PeerState state);
    std::unique_ptr<net::PeerLink> takeLink();
    std::string connectedTextLocked() const;

    Show show_;
    double reconnectDelay_;
    std::map<std::string, std::string> cameras_;  // the connected cameras by id: name and address, under mutex_
    dispatch::Cancel reconnect_;     // main queue only
};

}  // namespace meters
