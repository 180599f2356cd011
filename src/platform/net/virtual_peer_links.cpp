/*
 * Simulates peer links in one process with a single queue of timed closures. What a link does to
 * another is scheduled under the target's uid; deliver pops the closures in time order, holds the
 * network's time at each one's due moment, and the uid is looked up only then, so a link destroyed
 * meanwhile is skipped. A session is kept on both sides, each listing the other's uid in peers: an
 * accepted invitation fills both lists, and leave empties one at once and the other on delivery.
 */
#include "platform/net/virtual_peer_links.h"

#include <algorithm>

namespace net {

// One end of the simulated network. The caller of the factory owns it; the network holds only a
// raw pointer in links_, which the destructor must take out again.
struct VirtualNetwork::Link final : PeerLink {
    Link(VirtualNetwork& network, std::string device, Clock clock, PeerId id, PeerEvents events)
        : network(network), device(std::move(device)), clock(std::move(clock)), id(std::move(id)),
          events(std::move(events)) {}

    ~Link() override {
        if (!*alive) return;  // the network went first
        // The farewells carry a copy of the id, so they can be delivered after this link is gone.
        leave();
        auto& links = network.links_;
        links.erase(std::remove(links.begin(), links.end(), this), links.end());
    }

    const PeerId& self() const override { return id; }

    // Tells the links that browse already; one that begins later learns of this link in its own
    // startBrowsing, so the two sides may start in either order.
    void startAdvertising() override {
        advertising = true;
        for (Link* other : network.links_)
            if (other != this && other->browsing) tell(other->id.uid, [me = id](Link& to) { to.found(me); });
    }
    void stopAdvertising() override { advertising = false; }
    void startBrowsing() override {
        browsing = true;
        for (Link* other : network.links_)
            if (other != this && other->advertising) tell(id.uid, [them = other->id](Link& to) { to.found(them); });
    }
    void stopBrowsing() override { browsing = false; }

    void invite(const PeerId& peer, double) override {
        tell(id.uid, [peer](Link& me) { me.changed(peer, PeerState::connecting); });
        tell(peer.uid, [asker = id](Link& host) {
            if (!host.advertising || !host.events.invitation) return;
            // The answer may come long after this delivery, so it holds uids instead of links and
            // checks the shared flag before it uses the network pointer.
            auto answer = [network = &host.network, alive = host.alive, hostUid = host.id.uid, asker](bool accept) {
                if (!*alive) return;
                network->schedule(network->now(), [network, hostUid, asker, accept] {
                    Link* host = network->find(hostUid);
                    Link* guest = network->find(asker.uid);
                    if (!accept || host == nullptr || guest == nullptr) {
                        if (guest != nullptr) guest->changed(host ? host->id : PeerId{}, PeerState::notConnected);
                        // The inviter went before the session was made: the host took it, and hears so.
                        else if (accept && host != nullptr) host->changed(asker, PeerState::notConnected);
                        return;
                    }
                    // Both lists are filled before either callback runs, so a message sent from
                    // the first "connected" callback already finds a session on both sides.
                    host->peers.push_back(asker.uid);
                    guest->peers.push_back(hostUid);
                    // The host's callback may destroy either link: the id is copied beforehand,
                    // and the guest is looked up again afterwards.
                    const PeerId hostId = host->id;
                    host->changed(asker, PeerState::connected);
                    if (Link* g = network->find(asker.uid)) g->changed(hostId, PeerState::connected);
                });
            };
            auto invitation = host.events.invitation;
            invitation(asker, answer);
        });
    }

    // True means that there was a peer to send to, not that anything arrives: a path may give a
    // datagram no copies, and the receiver checks its session on arrival.
    bool send(std::string_view text, SendMode mode) override {
        if (peers.empty()) return false;
        for (const std::string& uid : peers) {
            if (mode == SendMode::unreliable) sendDatagram(uid, text);
            else sendReliable(uid, text);
        }
        return true;
    }
    bool sendTo(const PeerId& peer, std::string_view text) override {
        if (std::find(peers.begin(), peers.end(), peer.uid) == peers.end()) return false;
        sendDatagram(peer.uid, text);
        return true;
    }
    // A peer that was destroyed is left out even before its farewell has been delivered.
    std::vector<PeerId> connectedPeers() const override {
        std::vector<PeerId> out;
        for (const std::string& uid : peers)
            if (const Link* l = network.find(uid)) out.push_back(l->id);
        return out;
    }
    void disconnect() override { leave(); }

    // What arrives.
    void found(const PeerId& peer) {
        // Checked on delivery, so a discovery still waiting when stopBrowsing is called is
        // dropped.
        if (browsing && events.found) {
            auto fn = events.found;
            fn(peer);
        }
    }
    void changed(const PeerId& peer, PeerState state) {
        if (!events.stateChanged) return;
        auto fn = events.stateChanged;  // the link may be destroyed in its own callback
        fn(peer, state);
    }

    void sendReliable(const std::string& uid, std::string_view text) {
        const Path& path = network.path(device, deviceOf(uid));
        // While the path stays the same, a later message never falls due before an earlier one,
        // and schedule breaks ties by order of sending; this keeps the messages in order.
        tell(uid, network.now() + path.reliableDelay, [from = id, text = std::string(text)](Link& to) {
            if (!to.inSession(from.uid) || !to.events.received) return;
            auto fn = to.events.received;
            fn(from, text);
        });
    }
    void sendDatagram(const std::string& uid, std::string_view text) {
        const double now = network.now();
        const double sentAt = clock(now);
        // Counted per receiver, starting at 1. All copies of one datagram share the number, so a
        // duplicate can be recognised, and a lost datagram leaves a gap.
        const uint64_t sequence = ++sequences[uid];
        for (double delay : network.path(device, deviceOf(uid)).datagrams(now)) {
            tell(uid, now + delay, [from = id, text = std::string(text), sequence, sentAt](Link& to) {
                if (!to.inSession(from.uid)) return;
                // The network's time is the arrival time here. Sent at 10 with a delay of 0.02,
                // from a clock 5 ahead to a clock 2 behind, a datagram has sentAt 15 and
                // receivedAt 8.02.
                const double receivedAt = to.clock(to.network.now());
                if (to.events.datagram) {
                    auto fn = to.events.datagram;
                    fn(from, Datagram{text, sequence, sentAt, receivedAt});
                } else if (to.events.received) {
                    auto fn = to.events.received;
                    fn(from, text);
                }
            });
        }
    }

    // This side forgets its peers at once and gets no event for it; the others hear of it on
    // delivery. If both sides leave before that, neither is told, as the uid is no longer in the
    // list.
    void leave() {
        for (const std::string& uid : peers) {
            tell(uid, [from = id](Link& to) {
                const auto it = std::find(to.peers.begin(), to.peers.end(), from.uid);
                if (it == to.peers.end()) return;
                to.peers.erase(it);
                to.changed(from, PeerState::notConnected);
            });
        }
        peers.clear();
    }

    bool inSession(const std::string& uid) const { return std::find(peers.begin(), peers.end(), uid) != peers.end(); }
    std::string deviceOf(const std::string& uid) const {
        const Link* l = network.find(uid);
        return l ? l->device : std::string();
    }
    // Runs `fn` on the link `uid` (if it is still there) at `due`, or at once (the next delivery).
    void tell(const std::string& uid, double due, std::function<void(Link&)> fn) {
        // Captures the network's address and not this link, which may be destroyed before the
        // event runs.
        network.schedule(due, [network = &network, uid, fn = std::move(fn)] {
            if (Link* l = network->find(uid)) fn(*l);
        });
    }
    void tell(const std::string& uid, std::function<void(Link&)> fn) { tell(uid, network.now(), std::move(fn)); }

    VirtualNetwork& network;
    std::string device;
    Clock clock;
    PeerId id;
    PeerEvents events;
    // Shared with the network, which sets it to false when it is destroyed; after that the
    // `network` reference must not be used.
    std::shared_ptr<bool> alive = network.alive_;
    bool advertising = false, browsing = false;
    std::vector<std::string> peers;  // uids in the session
    std::map<std::string, uint64_t> sequences;
};

VirtualNetwork::VirtualNetwork(std::function<double()> now) : now_(std::move(now)) {}

VirtualNetwork::~VirtualNetwork() { *alive_ = false; }

// The factory keeps a bare pointer to the network, so it must not be called once the network is
// gone. Uids count up over all devices ("virtual1", "virtual2") and are not reused, so an event
// meant for a destroyed link cannot reach a newer one.
PeerLinkFactory VirtualNetwork::factory(const std::string& device, Clock clock) {
    return [this, device, clock](const std::string& name, PeerEvents events) -> std::unique_ptr<PeerLink> {
        auto link = std::make_unique<Link>(*this, device, clock, PeerId{name, "virtual" + std::to_string(++nextUid_)},
                                           std::move(events));
        links_.push_back(link.get());
        return link;
    };
}

void VirtualNetwork::setPath(const std::string& from, const std::string& to, Path path) {
    paths_[{from, to}] = std::move(path);
}

// Paths have a direction: one set from A to B leaves B to A on the default.
const VirtualNetwork::Path& VirtualNetwork::path(const std::string& from, const std::string& to) const {
    const auto it = paths_.find({from, to});
    return it == paths_.end() ? defaultPath_ : it->second;
}

VirtualNetwork::Link* VirtualNetwork::find(const std::string& uid) const {
    for (Link* l : links_)
        if (l->id.uid == uid) return l;
    return nullptr;
}

double VirtualNetwork::now() const { return delivering_ ? *delivering_ : now_(); }

void VirtualNetwork::schedule(double due, std::function<void()> fn) {
    // Keyed by due time and then by a growing number, so events due at the same moment run in the
    // order they were scheduled.
    events_.emplace(std::make_pair(due, order_++), std::move(fn));
}

double VirtualNetwork::nextDue() const {
    return events_.empty() ? std::numeric_limits<double>::infinity() : events_.begin()->first.first;
}

int VirtualNetwork::deliver(double time) {
    int n = 0;
    while (!events_.empty() && events_.begin()->first.first <= time) {
        // Moved out and erased before the call, because the closure may add events. Those due by
        // `time` run in this same call: with `time` 1.0, a message sent at 0.5 with a delay of
        // 0.001 is delivered too.
        auto fn = std::move(events_.begin()->second);
        delivering_ = events_.begin()->first.first;
        events_.erase(events_.begin());
        fn();
        delivering_.reset();
        ++n;
    }
    return n;
}

}  // namespace net
