#pragma once
// The difference between the start device's clock and this one, estimated from exchanges: a
// "sync" leaves this device at t1 (this clock), reaches the start device at t2 and its answer
// leaves at t3 (its clock), and the answer arrives here at t4. The start device's clock read
// (t2 + t3) / 2 in the middle of its holding time, and this device's (t1 + t4) / 2 in the middle
// of the round trip, so one sample's offset is (t2 + t3) / 2 - (t1 + t4) / 2 (start clock minus
// this clock). What the two ways differ by is an error no exchange can see: with the holding time
// t3 - t2 told truly it is at most half of (round trip - hold); since only the start device knows
// its holding time, the bound takes half of (round trip + hold), which holds as long as either of
// its two stamps is true: a peer that claims a long hold cannot pass a slow answer off as a quick one.
//
// The store keeps the 12 best samples: a 13th pushes out the one with the longest round trip (of
// equals the oldest), or the oldest when it is over 500 s old, so the store follows the clocks as
// long as the devices run. The estimate is the kept samples' mean weighted by 1 / round trip, so
// quick answers count most, moved along the clocks' drift once the samples span long enough.
//
// The error shown is a bound: how far the estimate can be from the clocks, given that each kept
// sample was true to within its reach and that the clocks' rates differ by no more than kMaxDrift;
// never less than the quickest sample's reach. Samples that cannot all be true of one pair of
// clocks (one stepped) leave the store, the oldest first, until the rest agree with the newest.
//
// Plain arithmetic on the times it is given: it never reads a clock. Not thread-safe: its owner
// keeps it under its lock.
#include <cstddef>
#include <deque>
#include <optional>

namespace meters {

struct SyncSample {
    double rtt = 0;      // s, the round trip t4 - t1 as this device saw it
    double hold = 0;     // s, t3 - t2 as the start device told it
    double offset = 0;   // s, start clock minus this clock
    double takenAt = 0;  // this clock, s (t4)
    // How far the offset may be from the clocks' at that moment.
    double reach() const;
};

// One exchange's four stamps.
struct SyncExchange {
    double sent = 0;          // t1, this clock
    double peerReceived = 0;  // t2, the start device's clock
    double peerSent = 0;      // t3, the start device's clock
    double received = 0;      // t4, this clock
};

class SyncEstimator {
public:
    static constexpr size_t kSamples = 12;
    static constexpr double kMaxRtt = 0.2;       // an answer this slow or slower is not a sample
    // No network answers quicker: a shorter round trip has a forged stamp in it.
    static constexpr double kMinRtt = 10e-6;
    static constexpr double kRefreshAge = 500;   // a sample older than this gives way to a newcomer
    // What each stamp may be off by (the clock readings and the kernel's arrival stamps).
    static constexpr double kStampSlack = 20e-6;

    enum class Outcome {
        kept,      // a sample (and, with a full store, the worst one went)
        tooSlow,   // round trip >= kMaxRtt: dropped
        refused,   // a round trip under kMinRtt, a hold outside it, a time that is not finite
    };
    struct Update {
        Outcome outcome = Outcome::refused;
        bool overflowed = false;  // the store held 13 and one was pushed out (the store is full)
        size_t stepped = 0;       // older samples that disagreed with the newest and went
    };

    Update add(const SyncExchange& exchange);
    // A new synchronisation: no samples (the last estimate stays readable as lastOffset()).
    void clear();

    size_t size() const { return samples_.size(); }
    bool full() const { return samples_.size() >= kSamples; }
    // The weighted mean of the kept samples; none without a sample since the last clear().
    std::optional<double> offset() const;
    // The estimate for the moment `now` (this clock): the weighted mean, moved along the clocks'
    // drift once the kept samples span kDriftSpan or more.
    std::optional<double> offsetAt(double now) const;
    // The start clock's rate against this one, minus 1 (0 until the samples span kDriftSpan).
    double drift() const { return drift_; }
    static constexpr double kDriftSpan = 100;    // s
    // The largest rate difference two running clocks are taken to have (two clocks slewed the
    // opposite ways by time keeping come to 1000 ppm); samples that need more are taken as a step.
    static constexpr double kMaxDrift = 2000e-6;
    // The last estimate made, kept across clear(): 0 before the first sample ever.
    double lastOffset() const { return lastOffset_; }
    // The bound on offsetAt(now)'s error; 0 without a sample.
    double errorAt(double now) const;
    // The same at the newest sample's moment (the error shown while synchronising).
    double error() const { return error_; }
    const std::deque<SyncSample>& samples() const { return samples_; }

private:
    void recompute();

    std::deque<SyncSample> samples_;  // oldest first
    double offset_ = 0, error_ = 0, lastOffset_ = 0;
    double meanTime_ = 0, drift_ = 0;  // the weighted mean's moment, and the drift
};

}  // namespace meters
