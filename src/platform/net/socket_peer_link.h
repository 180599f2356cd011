#pragma once
// The peer link on POSIX sockets, for a trusted local network: advertisers send UDP beacons naming
// the service type, their display name, a unique id and their TCP port; an invitation is a TCP
// connection that says who asks; the session carries length-prefixed frames on that connection
// (reliable, in order, with keep-alives) and UDP datagrams signed with a key per direction and
// numbered against replays (unreliable; see datagrams.h). One I/O thread does all of it and
// delivers every event, except datagrams: one is sent at once from the thread that sends it,
// stamped just before it goes out, and received on a thread of its own, stamped as it comes in,
// so neither waits behind reliable traffic.
//
// Whatever a peer sends is checked: frame and datagram sizes, the handshake's fields, UTF-8 text.
// A connection that breaks the rules is closed with a log line and the rest of the link goes on.
#include <cstdint>
#include <memory>
#include <string>

#include "platform/net/peer_link.h"
#include "platform/net/peer_link_config.h"

namespace net {

class SocketPeerLink final : public PeerLink {
public:
    SocketPeerLink(std::string displayName, PeerLinkConfig config, PeerEvents events);
    ~SocketPeerLink() override;

    const PeerId& self() const override;
    void startAdvertising() override;
    void stopAdvertising() override;
    void startBrowsing() override;
    void stopBrowsing() override;
    void invite(const PeerId& peer, double timeoutSeconds) override;
    bool send(std::string_view text, SendMode mode) override;
    bool sendTo(const PeerId& peer, std::string_view text) override;
    std::vector<PeerId> connectedPeers() const override;
    std::string address(const PeerId& peer) const override;
    void disconnect() override;

    // The local ports of the session's TCP listener and UDP socket (0 when they could not open).
    uint16_t sessionPort() const;
    uint16_t datagramPort() const;

    struct Impl;

private:
    std::shared_ptr<Impl> impl_;
};

// A factory for the logic that makes its links itself.
PeerLinkFactory socketPeerLinkFactory(PeerLinkConfig config);

}  // namespace net
