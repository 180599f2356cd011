/*
 * Two sessions talk over one virtual network, and the finish queue's time is the time of
 * everything; the start device reads it through startClock(). runUntil() moves both queues by
 * equal steps, hands over the messages that are due and then runs what the queues hold.
 * synchronise() uses it to take the pair through the handshake, so it comes before work that needs
 * a clock estimate.
 */
#include "meters/timing_pair.h"

#include <algorithm>

namespace meters {

namespace {
constexpr char kStartDevice[] = "start", kFinishDevice[] = "finish";
}  // namespace

TimingPair::TimingPair(Options options)
    : options_(std::move(options)), finishMain_(options_.startTime), startMain_(options_.startTime),
      network_([this] { return finishMain_.now(); }) {
    network_.setPath(kFinishDevice, kStartDevice, options_.toStart);
    network_.setPath(kStartDevice, kFinishDevice, options_.toFinish);
    auto make = [this](dispatch::ManualMainQueue& main, const char* device, net::VirtualNetwork::Clock clock,
                       const std::function<void(SpeedRSession::Services&)>& adjust) {
        SpeedRSession::Services s;
        s.main = &main;
        s.linkFactory = network_.factory(device, clock);
        s.link = options_.link;
        // Stamps are in the device's own time, so the offset and drift between the devices show up
        // in the samples.
        s.link.clock = [this, clock] { return clock(network_.now()); };
        s.wallClock = [] { return 1.8e9; };
        if (adjust) adjust(s);
        return std::make_unique<SpeedRSession>(std::move(s));
    };
    start_ = make(startMain_, kStartDevice, [this](double t) { return startClock(t); }, options_.startServices);
    finish_ = make(finishMain_, kFinishDevice, [](double t) { return t; }, options_.finishServices);
}

TimingPair::~TimingPair() {
    // The sessions end first: their links leave the network before it goes.
    start_.reset();
    finish_.reset();
}

double TimingPair::startClock(double t) const {
    // With startTime 1000, clockOffset 5 and driftPpm 20, network time 1100 reads 1105.002: the
    // drift adds 100 s * 20e-6.
    return t + options_.clockOffset + (t - options_.startTime) * options_.driftPpm * 1e-6;
}

void TimingPair::runUntil(double t) {
    for (;;) {
        // Steps end at every delivery, so each arrives at its own time.
        const double next = std::min({t, network_.nextDue(), now() + options_.step});
        const double dt = next - now();
        if (dt > 0) {
            finishMain_.advance(dt);
            startMain_.advance(dt);
        }
        network_.deliver(next);
        finishMain_.runDue();
        startMain_.runDue();
        // The tolerance takes up rounding in the summed steps; a delivery still due by t forces
        // another round, even one of zero length.
        if (now() >= t - 1e-9 && network_.nextDue() > t) return;
    }
}

bool TimingPair::synchronise(double limit) {
    start_->reConnect();
    finish_->setUpPP();
    // startSync() sends an invitation only once the start device has been found, so the network
    // runs for 10 ms first.
    runUntil(now() + 0.01);
    finish_->startSync();
    while (now() < limit) {
        runUntil(std::min(limit, now() + 0.1));
        if (finish_->link() && finish_->link()->samples() >= SyncEstimator::kSamples) return true;
    }
    return false;
}

}  // namespace meters
