#include "meters/front_crossing.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>

#include "kit/line_fit.h"

namespace meters {

namespace {

constexpr int kLeft = FrontCrossing::kLine - FrontCrossing::kReach;
constexpr int kRight = FrontCrossing::kLine + FrontCrossing::kReach;
constexpr int kRowStep = 2;         // every other row is plenty to find a column's change
constexpr int kPixelChange = 24;    // luma levels: far above a camera's noise and a steadied light's rest
constexpr int kColumnRows = 3;      // sampled rows that must change for a column to count
constexpr int kObjectRows = 8;      // and in one column at least, for an object (16 px high)
constexpr size_t kKept = 16;        // frames remembered
constexpr double kEdgePixels = 2;   // how far a front's place may be off on its own, px

}  // namespace

std::optional<PlacedCrossing> FrontCrossing::frame(const image::FramePtr& frame) {
    if (!frame || !frame->isPreset() || frame->lumaRowBytes() < image::Frame::kWidth) return std::nullopt;
    Seen s;
    s.time = frame->time();
    if (previous_) {
        int counts[kRight - kLeft] = {};
        const int row = frame->lumaRowBytes(), before = previous_->lumaRowBytes();
        for (int y = kTop; y < kBottom; y += kRowStep) {
            const uint8_t* a = frame->luma() + static_cast<ptrdiff_t>(y) * row;
            const uint8_t* b = previous_->luma() + static_cast<ptrdiff_t>(y) * before;
            for (int x = kLeft; x < kRight; ++x) counts[x - kLeft] += std::abs(int(a[x]) - int(b[x])) > kPixelChange;
        }
        for (int x = kLeft; x < kRight; ++x) {
            const int c = counts[x - kLeft];
            if (c < kColumnRows) continue;
            if (s.empty()) s.lo = x;  // columns come left to right
            s.hi = x;
            s.peak = std::max(s.peak, c);
        }
    }
    previous_ = frame;
    seen_.push_back(s);
    if (seen_.size() > kKept) seen_.pop_front();
    // The front passed the line between the two frames before this one: place it with this one too.
    if (seen_.size() < 3) return std::nullopt;
    const size_t j = seen_.size() - 2;
    for (int direction : {+1, -1}) {
        const auto before = front(seen_[j - 1], direction), after = front(seen_[j], direction);
        if (!before || !after) continue;
        if (!(direction * (*before - kLine) < 0 && direction * (*after - kLine) >= 0)) continue;
        if (seen_[j].peak < kObjectRows || !approached(j, direction)) continue;
        auto placed = place(j, direction);
        if (!placed || placed->time <= lastPlaced_) continue;
        lastPlaced_ = placed->time;
        return placed;
    }
    return std::nullopt;
}

// The front's place in a frame's changes for the direction of travel: the far edge of the changed
// columns, none when nothing changed or the change runs off the reach on the far side.
std::optional<double> FrontCrossing::front(const Seen& s, int direction) const {
    if (s.empty()) return std::nullopt;
    if (direction > 0) return s.hi + 1 < kRight - 1 ? std::optional<double>(s.hi + 1) : std::nullopt;
    return s.lo > kLeft + 1 ? std::optional<double>(s.lo) : std::nullopt;
}

// The front came from the near side: since the changes began, no frame's change reached the far
// side of the line (which a long object's back or body does once its front has gone by).
bool FrontCrossing::approached(size_t j, int direction) const {
    for (size_t i = j - 1; i-- > 0;) {
        const Seen& s = seen_[i];
        if (s.empty()) return true;
        const double far = direction > 0 ? s.hi + 1 : s.lo;
        if (direction * (far - kLine) >= 0) return false;
    }
    return true;
}

// A straight line through the front's places in up to two frames either side of the line, on the
// frames' own times, and where it meets the line, kept between the two frames that straddle it.
std::optional<PlacedCrossing> FrontCrossing::place(size_t j, int direction) const {
    kit::LineSums sums;
    const double t0 = seen_[j].time;
    struct Point {
        double t, x;
    };
    Point points[4];
    int n = 0;
    for (size_t i = j >= 2 ? j - 2 : 0; i <= j + 1 && i < seen_.size(); ++i) {
        const auto x = front(seen_[i], direction);
        if (!x) continue;
        // Only the front's steady advance: places behind the line before it, beyond it after.
        if ((i < j) != (direction * (*x - kLine) < 0)) continue;
        sums.add(seen_[i].time - t0, *x);
        points[n++] = {seen_[i].time - t0, *x};
    }
    const kit::Line line = sums.fit();
    if (!(direction * line.b > 0)) return std::nullopt;
    const double earliest = seen_[j - 1].time, latest = seen_[j].time;
    double worst = 0;
    for (int k = 0; k < n; ++k) worst = std::max(worst, std::abs(points[k].x - (line.c + line.b * points[k].t)));
    PlacedCrossing p;
    p.direction = direction;
    p.speed = std::abs(line.b);
    p.time = std::clamp(t0 + (kLine - line.c) / line.b, earliest, latest);
    p.uncertainty = std::min((worst + kEdgePixels) / p.speed, latest - earliest);
    return p;
}

}  // namespace meters
