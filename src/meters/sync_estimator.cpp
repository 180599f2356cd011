#include "meters/sync_estimator.h"

#include <cmath>

#include "kit/line_fit.h"

namespace meters {

SyncEstimator::Update SyncEstimator::add(double rtt, double senderTime, double sendTime, double now) {
    Update update;
    if (!std::isfinite(rtt) || !std::isfinite(senderTime) || !std::isfinite(sendTime) || !std::isfinite(now) ||
        rtt <= 0)
        return update;  // refused: a zero or negative round trip would weigh without bound
    if (rtt >= kMaxRtt) {
        update.outcome = Outcome::tooSlow;
        return update;
    }
    update.outcome = Outcome::kept;
    samples_.push_back({rtt, senderTime - sendTime - rtt / 2, now});
    if (samples_.size() > kSamples) {
        update.overflowed = true;
        // The slowest kept sample goes (of equals the oldest), unless the oldest is stale and the
        // newcomer is quicker than the slowest: then the oldest, so the estimate follows drift.
        size_t worst = 0;
        for (size_t i = 1; i < samples_.size(); ++i)
            if (samples_[i].rtt > samples_[worst].rtt) worst = i;
        if (now - samples_.front().takenAt > kRefreshAge && rtt < samples_[worst].rtt) worst = 0;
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

double SyncEstimator::error() const { return error_; }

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
        if (std::isfinite(b) && std::abs(b) <= kMaxDrift) drift_ = b;
    }
    double spread = 0;
    for (const SyncSample& s : samples_) spread += (s.offset - offset_) * (s.offset - offset_) / s.rtt;
    error_ = std::sqrt(spread / weights) * 1.5 / std::sqrt(static_cast<double>(samples_.size()));
    lastOffset_ = offset_;
}

}  // namespace meters
