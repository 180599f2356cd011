/*
 * The link's messages and the meter's reports cross here between threads. Outgoing values pass
 * through send(), which drops them unless a paired link exists; an incoming start command is
 * posted to the main queue. The mutex guards only the link pointer and its use, and checkWatch()
 * must have run before anything goes out.
 */
#include "meters/watch_dialogue.h"

#include <cmath>

#include "platform/core/log.h"

namespace meters {

WatchDialogue::WatchDialogue(net::WatchLinkFactory factory, dispatch::MainQueue& main, std::function<void()> startTracking)
    : factory_(std::move(factory)), main_(main), startTracking_(std::move(startTracking)) {}

WatchDialogue::~WatchDialogue() {
    lifetime_.end();
    std::unique_ptr<net::WatchLink> link;
    {
        std::lock_guard lock(mutex_);
        // Moved out under the lock and destroyed after it, so the link's teardown never runs with
        // mutex_ held.
        link = std::move(link_);
    }
    link.reset();
}

void WatchDialogue::checkWatch() {
    std::lock_guard lock(mutex_);
    if (link_) return;
    net::WatchEvents events;
    events.received = [this](const net::Json& message) { handleMessage(message); };
    // Made under the lock, so two callers cannot open two links; a null result leaves the next
    // call free to try again.
    link_ = factory_(std::move(events));
}

bool WatchDialogue::watch() const {
    std::lock_guard lock(mutex_);
    return link_ && link_->paired();
}

void WatchDialogue::send(const net::Json& message, bool logFailure) {
    std::lock_guard lock(mutex_);
    if (!link_ || !link_->paired()) return;
    if (!link_->send(message) && logFailure) qlog::line("error " + message.dump());
}

void WatchDialogue::sendStart(bool trackingStarted) { send({{"start", trackingStarted}}, true); }

void WatchDialogue::sendSpeed(float speed) {
    // JSON has no number for NaN or infinity.
    if (!std::isfinite(speed)) return;
    send({{"speedVal", speed}}, false);
}

void WatchDialogue::handleMessage(const net::Json& message) {
    const auto command = net::stringField(message, "command");
    if (!command || *command != "start") return;
    main_.post(lifetime_.wrap([this] {
        if (startTracking_) startTracking_();
    }));
}

}  // namespace meters
