#pragma once
// The nearby-peer link: an own peer id, an advertiser that is offered invitations, a browser that
// finds and loses advertising peers, and one session of connected peers that text messages are
// sent to reliably (in order) or unreliably. Every event arrives on the link's own threads:
// unreliable messages on one kept for them, everything else, in order, on the other.
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

namespace net {

struct PeerId {
    std::string displayName;
    std::string uid;  // unique per link instance
    bool operator==(const PeerId&) const = default;
};

enum class PeerState { notConnected = 0, connecting = 1, connected = 2 };
enum class SendMode { reliable, unreliable };

// An unreliable message as it arrived: its sequence number (counting up from 1 per direction, so
// gaps show losses), when the peer's link sent it (the peer's monotonic clock, stamped just before
// it went out) and when it reached this machine (this machine's monotonic clock, placed by the
// kernel's arrival stamp, so a late wake of the link's thread is not in it), in seconds.
struct Datagram {
    std::string text;
    uint64_t sequence = 0;
    double sentAt = 0;
    double receivedAt = 0;
};

struct PeerEvents {
    // An invitation while advertising; `answer` may be called once, from any thread, at any time
    // (an answer after the inviter gave up does nothing). When the inviter gives up, or the
    // invitation is dropped, before the session is made, the inviter is reported not connected
    // (unless the answer was no): an acceptance never leaves a session half made.
    std::function<void(const PeerId& from, std::function<void(bool accept)> answer)> invitation;
    std::function<void(const PeerId&)> found;
    std::function<void(const PeerId&)> lost;
    std::function<void(const std::string& error)> browsingFailed;
    std::function<void(const PeerId&, PeerState)> stateChanged;
    std::function<void(const PeerId& from, const std::string& text)> received;
    // Unreliable messages go here when it is set, else to `received` as plain text.
    std::function<void(const PeerId& from, const Datagram& datagram)> datagram;
};

class PeerLink {
public:
    // No event is delivered once the destructor has returned (it may run on the link's own thread).
    virtual ~PeerLink() = default;

    virtual const PeerId& self() const = 0;
    virtual void startAdvertising() = 0;
    virtual void stopAdvertising() = 0;
    virtual void startBrowsing() = 0;
    virtual void stopBrowsing() = 0;
    // Asks a found peer into the session; the state goes to connecting, then connected or, after
    // `timeoutSeconds` without an answer (or on a refusal), not connected.
    virtual void invite(const PeerId& peer, double timeoutSeconds) = 0;
    // Sends a UTF-8 text to every connected peer. Safe from any thread. False (nothing sent) when
    // no peer is connected, the text is not valid UTF-8 or too long, or (reliable) the texts
    // already waiting to go out fill the link's queue: the caller may try again later.
    virtual bool send(std::string_view text, SendMode mode) = 0;
    // Sends a UTF-8 text unreliably to one connected peer, ahead of reliable traffic waiting to go
    // out. Safe from any thread. False (nothing sent) when that peer is not connected (or takes no
    // datagrams) or the text is not valid UTF-8 or too long.
    virtual bool sendTo(const PeerId& peer, std::string_view text) = 0;
    virtual std::vector<PeerId> connectedPeers() const = 0;
    // Where a connected peer's link is, as this machine sees it ("a.b.c.d"): a name is the peer's
    // to choose, its address shows which device it is. Empty when the peer is not connected or
    // the link has no addresses.
    virtual std::string address(const PeerId& /*peer*/) const { return {}; }
    // Leaves the session: every connection is closed, without events for them.
    virtual void disconnect() = 0;
};

// Makes the link of one peer: its display name and the events it reports to.
using PeerLinkFactory = std::function<std::unique_ptr<PeerLink>(const std::string& displayName, PeerEvents events)>;

}  // namespace net
