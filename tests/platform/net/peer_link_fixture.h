#pragma once
// Two peer links on loopback for the link tests: one link and what it reported (`Side`), and a
// fixture that opens links, advertises and pairs a meter with a camera.
#include <gtest/gtest.h>

#include <atomic>
#include <memory>
#include <mutex>

#include "platform/net/json.h"
#include "platform/net/link_test_support.h"
#include "platform/net/socket_peer_link.h"

namespace linktest {

using net::PeerEvents;
using net::PeerId;
using net::PeerLinkConfig;
using net::PeerState;
using net::SocketPeerLink;

// One link and what it reported. Invitations are answered as `acceptInvitations` says, or kept.
struct Side {
    EventLog log;
    std::atomic<int> acceptInvitations{1};  // 1 yes, 0 no, -1 keep unanswered
    std::mutex mutex;
    std::vector<std::function<void(bool)>> kept;
    std::vector<PeerId> keptFrom;  // who asked, for each kept answer
    std::vector<PeerId> found;
    std::unique_ptr<SocketPeerLink> link;
    // With `withStamps`, unreliable messages arrive with their stamps, logged as "datagram <from>
    // #<sequence>: <text>" and kept in `datagrams`.
    bool withStamps = false;
    std::vector<net::Datagram> datagrams;

    PeerEvents events() {
        PeerEvents e;
        e.invitation = [this](const PeerId& from, std::function<void(bool)> answer) {
            const int mode = acceptInvitations.load();
            if (mode < 0) {
                std::lock_guard lock(mutex);
                kept.push_back(std::move(answer));
                keptFrom.push_back(from);
            }
            log.add("invited " + from.displayName);  // once the answer is kept
            if (mode >= 0) answer(mode == 1);
        };
        e.found = [this](const PeerId& p) {
            {
                std::lock_guard lock(mutex);
                found.push_back(p);
            }
            log.add("found " + p.displayName);
        };
        e.lost = [this](const PeerId& p) { log.add("lost " + p.displayName); };
        e.browsingFailed = [this](const std::string&) { log.add("browsing failed"); };
        e.stateChanged = [this](const PeerId& p, PeerState s) { log.add("state " + p.displayName + " " + stateName(s)); };
        e.received = [this](const PeerId& p, const std::string& text) { log.add("from " + p.displayName + ": " + text); };
        if (withStamps)
            e.datagram = [this](const PeerId& p, const net::Datagram& d) {
                {
                    std::lock_guard lock(mutex);
                    datagrams.push_back(d);
                }
                log.add("datagram " + p.displayName + " #" + std::to_string(d.sequence) + ": " + d.text);
            };
        return e;
    }
    // The last peer found under that name.
    PeerId foundPeer(const std::string& name) {
        std::lock_guard lock(mutex);
        PeerId last;
        for (const auto& p : found)
            if (p.displayName == name) last = p;
        return last;
    }
};

// A peer id made from a number: 32 hex digits.
inline std::string uidOf(int n) {
    char uid[33];
    std::snprintf(uid, sizeof uid, "%032x", n);
    return uid;
}

// The invitation frame a hand-made peer sends, as a link writes it.
inline std::string inviteFrame(const std::string& name, const std::string& uid, int udp, const std::string& key = {}) {
    net::Json invite = {{"t", "invite"}, {"service", "quorvex"}, {"name", name}, {"uid", uid}, {"udp", udp}};
    if (!key.empty()) invite["key"] = key;
    return "c" + invite.dump();
}

}  // namespace linktest

namespace net {

using linktest::Side;

class PeerLinkTest : public ::testing::Test {
protected:
    PeerLinkConfig config = linktest::loopbackConfig(linktest::freeUdpPort());

    void open(Side& side, const std::string& name) {
        side.link = std::make_unique<SocketPeerLink>(name, config, side.events());
    }

    // Starts advertising and returns once a browser has heard it: from then on the link takes
    // invitations (a connection that comes earlier is closed at once).
    void advertise(Side& side, const std::string& name) {
        side.link->startAdvertising();
        Side watcher;
        open(watcher, "Watcher");
        watcher.link->startBrowsing();
        ASSERT_TRUE(watcher.log.waitFor("found " + name));
    }

    // The meter advertises, the camera browses, finds it and is taken into its session.
    void connectPair(Side& meter, Side& camera) {
        open(meter, "SpeedM");
        open(camera, "RemoteCam");
        meter.link->startAdvertising();
        camera.link->startBrowsing();
        ASSERT_TRUE(camera.log.waitFor("found SpeedM"));
        camera.link->invite(camera.foundPeer("SpeedM"), 5.0);
        ASSERT_TRUE(camera.log.waitFor("state SpeedM connected"));
        ASSERT_TRUE(meter.log.waitFor("state RemoteCam connected"));
    }
};

}  // namespace net
