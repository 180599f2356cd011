#pragma once
// The meter's side of the watch link: it joins the watch session when the meter's screen loads,
// tells a joined companion when a measurement starts or stops and what speed it gave, and lets
// the companion's "start" command press the START/STOP button.
#include <functional>
#include <memory>
#include <mutex>

#include "platform/dispatch/cancel.h"
#include "platform/dispatch/main_queue.h"
#include "platform/net/watch_link.h"

namespace meters {

class WatchDialogue {
public:
    // `startTracking` is the START/STOP toggle; it runs on the main queue.
    WatchDialogue(net::WatchLinkFactory factory, dispatch::MainQueue& main, std::function<void()> startTracking);
    ~WatchDialogue();
    WatchDialogue(const WatchDialogue&) = delete;
    WatchDialogue& operator=(const WatchDialogue&) = delete;

    void checkWatch();                     // opens the watch session (once)
    bool watch() const;                    // a companion has joined
    void sendStart(bool trackingStarted);  // {"start": trackingStarted}
    void sendSpeed(float speed);           // {"speedVal": speed}

    // A message from the companion (the link's thread).
    void handleMessage(const net::Json& message);

private:
    void send(const net::Json& message, bool logFailure);

    net::WatchLinkFactory factory_;
    dispatch::MainQueue& main_;
    std::function<void()> startTracking_;
    dispatch::Lifetime lifetime_;
    mutable std::mutex mutex_;
    std::unique_ptr<net::WatchLink> link_;
};

}  // namespace meters
