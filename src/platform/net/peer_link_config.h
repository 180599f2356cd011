#pragma once
// How the socket peer link finds peers and how long it waits. Every time is a parameter, so tests
// run on loopback in a fraction of a second.
#include <cstddef>
#include <cstdint>
#include <string>

namespace net {

struct PeerLinkConfig {
    std::string serviceType = "quorvex";
    std::string beaconAddress = "255.255.255.255";  // where beacons are sent (a broadcast address)
    uint16_t beaconPort = 48650;
    std::string bindAddress = "0.0.0.0";            // the local address of the session sockets
    double beaconInterval = 1.0;                    // between an advertiser's beacons
    double peerLostAfter = 3.5;                     // a browser loses a peer after this long unheard
    double keepaliveInterval = 1.0;                 // between the session's keep-alive frames
    double sessionTimeout = 4.0;                    // a connection unheard this long is dropped
    double handshakeTimeout = 5.0;                  // for an incoming connection to say who it is
    double pendingInvitationLimit = 30.0;           // an unanswered invitation is dropped after this
    size_t maxPendingInvitations = 8;               // the oldest is dropped for a newer one
    size_t maxPendingPerSource = 4;                 // from one address
    size_t maxPeers = 8;                            // connected peers in one session
    size_t maxTextBytes = 4096;                     // one text message
    size_t maxQueuedBytes = 1 << 20;                // unsent reliable bytes before send() says no
    size_t maxReadPerWake = 64 << 10;               // bytes read from one connection before the others' turn
    size_t maxKnownPeers = 64;                      // advertisers a browser keeps track of
    double newPeersPerSecond = 16;                  // new advertisers taken in, on average
    double acceptRetryDelay = 0.25;                 // out of descriptors: wait this long before accepting again
    // Seconds added to this link's datagram stamps, sent and received: a device whose clock reads
    // differently from this machine's (tests of clock synchronisation over two local links).
    double stampShift = 0;

    // Beacon address and port from the platform settings; the address defaults to the broadcast
    // address of this machine's first network interface that has one.
    static PeerLinkConfig fromPlatform();
};

// The broadcast address of the first up, non-loopback IPv4 interface; "255.255.255.255" without one.
std::string localBroadcastAddress();

}  // namespace net
