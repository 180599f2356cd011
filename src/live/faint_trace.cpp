#include "live/faint_trace.h"

#include <algorithm>
#include <cmath>

#include "live/motion_detection.h"

namespace live {

bool FaintTrace::sighting(double t, double frame, float similarity, int column, bool fromRight) {
    if (started_ && t - lastTime_ > kGap) clear();
    movingOn_ = false;
    if (!(similarity < kFaint) || column < 0) return false;
    const int step = fromRight ? last_ - column : column - last_;
    const double frames = frame > 0 ? std::max(1.0, std::round((t - lastTime_) / frame)) : 1.0;
    if (!started_ || step < -1 || step > kMaxStep * frames) {
        started_ = true;
        first_ = last_ = column;
        count_ = 1;
        firstTime_ = lastTime_ = t;
        return false;
    }
    movingOn_ = step >= kFastStep * frames;
    last_ = column;
    lastTime_ = t;
    ++count_;
    const int movedOn = fromRight ? first_ - last_ : last_ - first_;
    return movedOn >= kMoveOn && count_ >= kSightings;
}

bool FaintTrace::passing(double t, double frame, float similarity, int column, bool fromRight) {
    if (!started_ || !(frame > 0) || t - lastTime_ > kGap || !(t > lastTime_)) return false;
    if (!(similarity < (count_ < 2 ? kFaint : kPacedFaint)) || column < 0) return false;
    const int step = fromRight ? last_ - column : column - last_;
    const double frames = (t - lastTime_) / frame;
    if (count_ < 2) {
        // Seen once on its own side (an object of four columns a frame crosses an entry zone in three
        // frames, and that side is searched every other one): this sighting sets the pace when it is
        // a fast trace's, and the next one must keep to it.
        if (!(step >= kFastStep * frames && step <= kMaxStep * frames)) return false;
    } else {
        const double pace = (fromRight ? first_ - last_ : last_ - first_) / ((lastTime_ - firstTime_) / frame);
        if (!(pace >= kFastStep)) return false;
        if (std::abs(step - pace * frames) > kPaceSlack) return false;
    }
    last_ = column;
    lastTime_ = t;
    ++count_;
    const int movedOn = fromRight ? first_ - last_ : last_ - first_;
    return movedOn >= kMoveOn && count_ >= kSightings;
}

bool faintPointFollows(const std::vector<TrackPoint>& track, double t, double frame, double lastHit, int column,
                       bool fromRight) {
    constexpr double kColumn = 1.0 / MotionDetection::kColumns;  // a grid column, in frame widths
    if (track.size() < 2 || !(frame > 0) || column < 0) return false;
    const TrackPoint &first = track.front(), &last = track.back();
    const double sign = fromRight ? -1 : 1;
    const double frames = (last.time - first.time) / frame;
    const double pace = sign * (framePosition(last) - framePosition(first)) / kColumn / frames;
    if (!(frames >= 1) || !(pace >= kSlowestPace) || !(pace < kSlowPace)) return false;
    if (!((t - lastHit) / frame * pace > kMissedColumns)) return false;  // the detector still reports it
    const double ahead = sign * ((column + 0.5) * kColumn - framePosition(last)) / kColumn;
    const double paced = pace * (t - last.time) / frame;  // where the track's pace puts it
    return t > last.time && ahead > -0.5 && std::abs(ahead - paced) <= 1;
}

}  // namespace live
