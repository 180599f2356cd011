#pragma once
// A peer link without sockets: it records what the logic asks of it, and the test delivers the
// events itself, on the test's thread.
#include <memory>
#include <string>
#include <vector>

#include "platform/net/peer_link.h"

namespace meterstest {

struct FakePeerLink final : net::PeerLink {
    net::PeerId id;
    net::PeerEvents events;
    bool advertising = false, browsing = false;
    std::vector<std::pair<net::PeerId, double>> invited;
    std::vector<std::string> sent;
    bool peerConnected = false;
    bool* destroyed = nullptr;

    ~FakePeerLink() override {
        if (destroyed != nullptr) *destroyed = true;
    }
    const net::PeerId& self() const override { return id; }
    void startAdvertising() override { advertising = true; }
    void stopAdvertising() override { advertising = false; }
    void startBrowsing() override { browsing = true; }
    void stopBrowsing() override { browsing = false; }
    void invite(const net::PeerId& peer, double timeout) override { invited.emplace_back(peer, timeout); }
    bool send(std::string_view text, net::SendMode) override {
        if (!peerConnected) return false;
        sent.emplace_back(text);
        return true;
    }
    bool sendTo(const net::PeerId&, std::string_view text) override {
        if (!peerConnected) return false;
        sent.emplace_back(text);
        return true;
    }
    std::vector<net::PeerId> connectedPeers() const override { return {}; }
    void disconnect() override {}
};

// Makes fake links and keeps track of them (the newest is the one in use).
struct FakePeerFactory {
    std::vector<FakePeerLink*> made;
    net::PeerLinkFactory factory() {
        return [this](const std::string& name, net::PeerEvents events) -> std::unique_ptr<net::PeerLink> {
            auto link = std::make_unique<FakePeerLink>();
            link->id = {name, "fake" + std::to_string(made.size())};
            link->events = std::move(events);
            link->destroyed = &destroyedFlags[made.size()];
            made.push_back(link.get());
            return link;
        };
    }
    FakePeerLink& current() { return *made.back(); }
    bool isDestroyed(size_t i) const { return destroyedFlags[i]; }

    bool destroyedFlags[16] = {};
};

}  // namespace meterstest
