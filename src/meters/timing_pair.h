#pragma once
// Both timing devices in one process: a start session and a finish session on a virtual network,
// each with its own main queue and its own clock, stepped together in virtual time. The replay
// tool runs them on two movies; tests run them on synthetic frames. Nothing here waits in real
// time, so a run gives the same answers however busy the machine is.
//
// Time: the network's time is the finish device's clock; the start device's clock reads
// clockOffset more (plus its drift). One thread only.
#include <memory>

#include "meters/speed_r_session.h"
#include "platform/dispatch/manual_main_queue.h"
#include "platform/net/virtual_peer_links.h"

namespace meters {

class TimingPair {
public:
    struct Options {
        double startTime = 1000;   // the network's time (the finish clock) when the pair is made
        double clockOffset = 0;    // the start clock minus the finish clock, s
        double driftPpm = 0;       // how much faster the start clock runs, parts per million
        net::VirtualNetwork::Path toStart, toFinish;  // the two ways through the network
        TimingLink::Options link;  // timers (the clock is the pair's)
        double step = 0.005;       // the longest step of the main queues
        // Changes to a device's services before its session is made (an album, a snapshot).
        std::function<void(SpeedRSession::Services&)> startServices, finishServices;
    };

    explicit TimingPair(Options options);
    ~TimingPair();

    SpeedRSession& start() { return *start_; }
    SpeedRSession& finish() { return *finish_; }
    dispatch::ManualMainQueue& startMain() { return startMain_; }
    dispatch::ManualMainQueue& finishMain() { return finishMain_; }

    double now() const { return finishMain_.now(); }
    // The start device's clock at network time t.
    double startClock(double t) const;

    // Runs both devices and the network up to network time t.
    void runUntil(double t);
    // The start device advertises, the finish device finds it and synchronises; true once it is
    // ready (twelve samples) before network time `limit`.
    bool synchronise(double limit);

private:
    Options options_;
    dispatch::ManualMainQueue finishMain_;
    dispatch::ManualMainQueue startMain_;
    net::VirtualNetwork network_;
    std::unique_ptr<SpeedRSession> start_, finish_;
};

}  // namespace meters
