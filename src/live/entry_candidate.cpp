/*
 * Holds hits back until they are seen to move in the direction of travel, then hands over the
 * collected points as the start of a track. cutOff and nearFarEdge move the search crop ahead of a
 * fast object; clear resets the candidate, its crop included.
 */
#include "live/entry_candidate.h"

#include <algorithm>
#include <cmath>

namespace live {

Rect cropMovedOn(const Rect& crop, bool fromRight) {
    // All but two detector columns of the crop: the column that was cut off stays inside the new crop.
    const double step = std::round(crop.width * 32 - 2) / 32;
    Rect moved = crop;
    // A crop of 12 columns (0.375) moves by 10, or 0.3125. From x = 0.5 rightwards that would be
    // 0.8125, so the clamp stops it at 0.625.
    moved.x = std::clamp(crop.x + (fromRight ? -step : step), 0.0, 1 - crop.width);
    return moved;
}

std::optional<std::vector<TimedPoint>> EntryCandidate::hit(double t, const TrackPoint& point, bool fromRight) {
    const double pos = framePosition(point);
    lastHit_ = t;
    if (!placed_) {
        started_ = placed_ = true;
        firstPos_ = pos;
        firstTime_ = t;
        points_ = {{t, point}};
        return std::nullopt;
    }
    const double movedOn = fromRight ? firstPos_ - pos : pos - firstPos_;
    // The small tolerance lets a move of exactly two columns count despite rounding.
    if (movedOn >= kMoveOn - 1e-9) {
        // After a standstill the track starts with this hit alone. The points must be taken out
        // before clear() empties them.
        std::vector<TimedPoint> track = still_ ? std::vector<TimedPoint>{} : std::move(points_);
        track.push_back({t, point});
        clear();
        return track;
    }
    if (still_) return std::nullopt;
    if (t - firstTime_ > kStillFor) {
        still_ = true;
        points_.clear();
    } else {
        points_.push_back({t, point});
    }
    return std::nullopt;
}

void EntryCandidate::cutOff(double t, const Rect& crop, bool fromRight) {
    started_ = true;
    lastHit_ = t;
    crop_ = cropMovedOn(crop, fromRight);
    shifted_ = true;
    // Whatever stood still behind it was not this object.
    placed_ = still_ = false;
    points_.clear();
}

void EntryCandidate::nearFarEdge(const TrackPoint& hit, bool fromRight) {
    // Columns run from 0 to 11 here: a box at 0.85 gives 10.2, rounded to 10, the one before the
    // far edge going right.
    const long column = std::lround(hit.box.x * 12);  // of the crop's 12 detector columns
    if (shifted_ || points_.size() != 1 || column != (fromRight ? 1 : 10)) return;
    crop_ = cropMovedOn(hit.crop, fromRight);
    shifted_ = true;
}

void EntryCandidate::dropIfLost(double t, double lostAfter) {
    if (started_ && t - lastHit_ > lostAfter) clear();
}

}  // namespace live
