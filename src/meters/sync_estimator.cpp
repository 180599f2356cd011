#include "meters/sync_estimator.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <vector>

#include "kit/line_fit.h"

namespace meters {

namespace {

// The clocks' offset as a line a + b * tau in time tau from a reference moment, with |b| at most
// SyncEstimator::kMaxDrift, that passes within each sample's half round trip of its offset: the
// lines that all the samples allow. Offsets are taken from a reference offset, so the numbers stay
// small. Where such lines meet their limits is where they reach furthest, so the corners of that
// region are all that need looking at.
class AllowedLines {
public:
    AllowedLines(const std::deque<SyncSample>& samples, size_t from) {
        const SyncSample& newest = samples.back();
        refTime_ = newest.takenAt;
        refOffset_ = newest.offset;
        for (size_t i = from; i < samples.size(); ++i) {
            const SyncSample& s = samples[i];
            const double tau = s.takenAt - refTime_, c = s.offset - refOffset_;
            const double h = s.reach();
            bands_.push_back({tau, c - h, c + h});
            edges_.push_back({1, tau, c - h});
            edges_.push_back({1, tau, c + h});
        }
        edges_.push_back({0, 1, SyncEstimator::kMaxDrift});
        edges_.push_back({0, 1, -SyncEstimator::kMaxDrift});
    }

    bool any() const {
        bool found = false;
        corners([&](double, double) {
            found = true;
            return false;
        });
        return found;
    }

    // The lowest and highest offset the allowed lines give at `time`; none when no line is allowed.
    std::optional<std::pair<double, double>> rangeAt(double time) const {
        const double tau = time - refTime_;
        double lo = std::numeric_limits<double>::infinity(), hi = -lo;
        corners([&](double a, double b) {
            lo = std::min(lo, a + b * tau);
            hi = std::max(hi, a + b * tau);
            return true;
        });
        if (lo > hi) return std::nullopt;
        return std::make_pair(lo + refOffset_, hi + refOffset_);
    }

private:
    struct Band {
        double tau, low, high;
    };
    struct Edge {  // alpha * a + beta * b = gamma
        double alpha, beta, gamma;
    };
    static constexpr double kTolerance = 1e-9;  // s; far below kStampSlack

    bool allows(double a, double b) const {
        if (std::abs(b) > SyncEstimator::kMaxDrift * (1 + 1e-9)) return false;
        for (const Band& band : bands_) {
            const double v = a + b * band.tau;
            if (v < band.low - kTolerance || v > band.high + kTolerance) return false;
        }
        return true;
    }

    // Calls `visit(a, b)` for each corner of the allowed region until it returns false.
    template <typename Visit>
    void corners(Visit visit) const {
        for (size_t i = 0; i < edges_.size(); ++i) {
            for (size_t j = i + 1; j < edges_.size(); ++j) {
                const Edge& p = edges_[i];
                const Edge& q = edges_[j];
                const double det = p.alpha * q.beta - q.alpha * p.beta;
                if (std::abs(det) < 1e-12) continue;  // parallel: no corner
                const double a = (p.gamma * q.beta - q.gamma * p.beta) / det;
                const double b = (p.alpha * q.gamma - q.alpha * p.gamma) / det;
                if (allows(a, b) && !visit(a, b)) return;
            }
        }
    }

    double refTime_ = 0, refOffset_ = 0;
    std::vector<Band> bands_;
    std::vector<Edge> edges_;
};

}  // namespace

double SyncSample::reach() const { return (rtt + hold) / 2 + SyncEstimator::kStampSlack; }

SyncEstimator::Update SyncEstimator::add(const SyncExchange& x) {
    Update update;
    const double rtt = x.received - x.sent, hold = x.peerSent - x.peerReceived;
    if (!std::isfinite(x.sent) || !std::isfinite(x.peerReceived) || !std::isfinite(x.peerSent) ||
        !std::isfinite(x.received) || !(rtt >= kMinRtt) || !(hold >= 0 && hold < rtt))
        return update;  // refused: no exchange over a network looks like this
    if (rtt >= kMaxRtt) {
        update.outcome = Outcome::tooSlow;
        return update;
    }
    update.outcome = Outcome::kept;
    samples_.push_back({rtt, hold, (x.peerReceived + x.peerSent) / 2 - (x.sent + x.received) / 2, x.received});
    // A newcomer no line of the clocks can join to the kept samples: the start clock stepped (or
    // this one did). The newest is believed; the older samples go until the rest agree with it.
    if (!AllowedLines(samples_, 0).any()) {
        size_t from = 1;
        while (from + 1 < samples_.size() && !AllowedLines(samples_, from).any()) ++from;
        samples_.erase(samples_.begin(), samples_.begin() + static_cast<std::ptrdiff_t>(from));
        update.stepped = from;
    }
    if (samples_.size() > kSamples) {
        update.overflowed = true;
        // The slowest kept sample goes (of equals the oldest), unless the oldest is stale: then
        // the oldest, whatever the newcomer's round trip, so the store follows the clocks.
        size_t worst = 0;
        for (size_t i = 1; i < samples_.size(); ++i)
            if (samples_[i].rtt > samples_[worst].rtt) worst = i;
        if (x.received - samples_.front().takenAt > kRefreshAge) worst = 0;
        samples_.erase(samples_.begin() + static_cast<std::ptrdiff_t>(worst));
    }
    recompute();
    return update;
}

void SyncEstimator::clear() {
    samples_.clear();
    offset_ = error_ = meanTime_ = drift_ = 0;
}

std::optional<double> SyncEstimator::offset() const {
    if (samples_.empty()) return std::nullopt;
    return offset_;
}

std::optional<double> SyncEstimator::offsetAt(double now) const {
    if (samples_.empty()) return std::nullopt;
    return offset_ + drift_ * (now - meanTime_);
}

double SyncEstimator::errorAt(double now) const {
    if (samples_.empty()) return 0;
    // No exchange tells the two ways apart: half the quickest round trip is always possible.
    double bound = std::numeric_limits<double>::infinity();
    for (const SyncSample& s : samples_) bound = std::min(bound, s.reach());
    const auto range = AllowedLines(samples_, 0).rangeAt(now);
    const double estimate = *offsetAt(now);
    if (range) bound = std::max({bound, range->second - estimate, estimate - range->first});
    return bound;
}

void SyncEstimator::recompute() {
    double weights = 0, sum = 0, time = 0;
    for (const SyncSample& s : samples_) {
        weights += 1 / s.rtt;
        sum += s.offset / s.rtt;
        time += s.takenAt / s.rtt;
    }
    offset_ = sum / weights;
    meanTime_ = time / weights;
    // The drift: the slope of the offsets against their moments, about the mean (so the sums stay
    // small), once the samples span long enough for it to stand out of the round trips' noise.
    drift_ = 0;
    if (samples_.back().takenAt - samples_.front().takenAt >= kDriftSpan) {
        kit::LineSums line;
        for (const SyncSample& s : samples_) line.add(s.takenAt - meanTime_, s.offset - offset_);
        const double b = line.fit().b;
        if (std::isfinite(b)) drift_ = std::clamp(b, -kMaxDrift, kMaxDrift);
    }
    error_ = errorAt(samples_.back().takenAt);
    lastOffset_ = offset_;
}

}  // namespace meters
