#pragma once
// The difference between the start device's clock and this one, estimated from round trips: a
// "sync" goes out at `sendTime` (this clock), the answer carries the start device's time T, and it
// arrives `rtt` later. If the way there took as long as the way back, T was read at sendTime +
// rtt / 2, so one sample's offset is T - sendTime - rtt / 2 (start clock minus this clock). What
// the two ways differ by is an error no round trip can see: half of it lands in the estimate.
//
// The store keeps the 12 best samples: a 13th pushes out the one with the longest round trip (of
// equals the oldest), or the oldest when it is over 500 s old and the newcomer is quicker than the
// slowest kept; the estimate is their mean weighted by 1 / rtt, so quick answers count most.
//
// Plain arithmetic on the times it is given: it never reads a clock. Not thread-safe: its owner
// keeps it under its lock.
#include <cstddef>
#include <deque>
#include <optional>

namespace meters {

struct SyncSample {
    double rtt = 0;      // s
    double offset = 0;   // s, start clock minus this clock
    double takenAt = 0;  // this clock, s
};

class SyncEstimator {
public:
    static constexpr size_t kSamples = 12;
    static constexpr double kMaxRtt = 0.2;       // an answer this slow or slower is not a sample
    static constexpr double kRefreshAge = 500;   // a sample older than this gives way to a quicker one

    enum class Outcome {
        kept,      // a sample (and, with a full store, the worst one went)
        tooSlow,   // rtt >= kMaxRtt: dropped
        refused,   // rtt <= 0, or a time that is not finite: no sample of any clock
    };
    struct Update {
        Outcome outcome = Outcome::refused;
        bool overflowed = false;  // the store held 13 and one was pushed out (the store is full)
    };

    // One answer: `rtt` = now - sendTime (given apart so a caller that knows the answer's holding
    // time can take it out), `senderTime` = T, `now` = when the answer arrived (the sample's age).
    Update add(double rtt, double senderTime, double sendTime, double now);
    // A new synchronisation: no samples (the last estimate stays readable as lastOffset()).
    void clear();

    size_t size() const { return samples_.size(); }
    bool full() const { return samples_.size() >= kSamples; }
    // The weighted mean of the kept samples; none without a sample since the last clear().
    std::optional<double> offset() const;
    // The estimate for the moment `now` (this clock): the weighted mean, moved along the clocks'
    // drift once the kept samples span kDriftSpan or more. The store keeps quick samples for up to
    // 500 s, so with 20 ppm between the clocks the mean alone lags by several milliseconds.
    std::optional<double> offsetAt(double now) const;
    // The start clock's rate against this one, minus 1 (0 until the samples span kDriftSpan).
    double drift() const { return drift_; }
    static constexpr double kDriftSpan = 100;      // s
    static constexpr double kMaxDrift = 500e-6;    // a larger rate difference is taken as none
    // The last estimate made, kept across clear(): 0 before the first sample ever.
    double lastOffset() const { return lastOffset_; }
    // The error shown: the weighted spread of the offsets about the estimate x 1.5 / sqrt(n); 0
    // with one sample (or none).
    double error() const;
    const std::deque<SyncSample>& samples() const { return samples_; }

private:
    void recompute();

    std::deque<SyncSample> samples_;  // oldest first
    double offset_ = 0, error_ = 0, lastOffset_ = 0;
    double meanTime_ = 0, drift_ = 0;  // the weighted mean's moment, and the drift
};

}  // namespace meters
