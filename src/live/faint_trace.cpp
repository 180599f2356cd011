#include "live/faint_trace.h"

#include <algorithm>
#include <cmath>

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
    if (!started_ || count_ < 2 || !(frame > 0) || t - lastTime_ > kGap || !(t > lastTime_)) return false;
    if (!(similarity < kFaint) || column < 0) return false;
    const double pace = (fromRight ? first_ - last_ : last_ - first_) / ((lastTime_ - firstTime_) / frame);
    if (!(pace >= kFastStep)) return false;
    const int step = fromRight ? last_ - column : column - last_;
    if (std::abs(step - pace * (t - lastTime_) / frame) > kPaceSlack) return false;
    last_ = column;
    lastTime_ = t;
    ++count_;
    const int movedOn = fromRight ? first_ - last_ : last_ - first_;
    return movedOn >= kMoveOn && count_ >= kSightings;
}

}  // namespace live
