#pragma once
// What both ends of the remote-camera link keep: the peer link they made, the generation of that
// link (a callback of a link that has been ended carries an old generation and is ignored), the
// lock over both, and main-queue calls that do nothing once the end is gone. A link is destroyed
// outside the lock: its thread may be waiting for the lock in a callback.
#include <atomic>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <string>

#include "platform/dispatch/cancel.h"
#include "platform/dispatch/main_queue.h"
#include "platform/net/peer_link.h"

namespace meters {

class PeerLinkEnd {
public:
    PeerLinkEnd(const PeerLinkEnd&) = delete;
    PeerLinkEnd& operator=(const PeerLinkEnd&) = delete;

    bool connected() const { return connected_.load(); }

protected:
    PeerLinkEnd(net::PeerLinkFactory factory, dispatch::MainQueue& main)
        : factory_(std::move(factory)), main_(main) {}
    ~PeerLinkEnd() = default;

    // Runs `fn` on the main queue, unless this end is gone by then.
    void post(std::function<void()> fn) { main_.post(lifetime_.wrap(std::move(fn))); }

    // With mutex_ held: a link named `name` for a new generation, with the events `events(generation)`.
    template <typename Events>
    net::PeerLink& openLinkLocked(const std::string& name, Events events) {
        const uint64_t generation = ++generation_;
        link_ = factory_(name, events(generation));
        return *link_;
    }
    // With mutex_ held: true while `generation` is the link's and the link is there.
    bool isCurrentLocked(uint64_t generation) const { return generation == generation_ && link_ != nullptr; }
    // With mutex_ held: the link, out of this end's hands (callbacks of its generation are ignored
    // from now on). The caller destroys it after letting go of the lock.
    std::unique_ptr<net::PeerLink> takeLinkLocked() {
        ++generation_;
        connected_ = false;
        return std::move(link_);
    }

    net::PeerLinkFactory factory_;
    dispatch::MainQueue& main_;
    dispatch::Lifetime lifetime_;

    mutable std::mutex mutex_;
    std::unique_ptr<net::PeerLink> link_;
    uint64_t generation_ = 0;
    std::atomic<bool> connected_{false};
};

}  // namespace meters
