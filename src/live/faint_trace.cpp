#include "live/faint_trace.h"

namespace live {

bool FaintTrace::sighting(double t, float similarity, int column, bool fromRight) {
    if (started_ && t - lastTime_ > kGap) clear();
    if (!(similarity < kFaint) || column < 0) return false;
    const int step = fromRight ? last_ - column : column - last_;
    if (!started_ || step < -1 || step > 3) {
        started_ = true;
        first_ = last_ = column;
        count_ = 1;
        lastTime_ = t;
        return false;
    }
    last_ = column;
    lastTime_ = t;
    ++count_;
    const int movedOn = fromRight ? first_ - last_ : last_ - first_;
    return movedOn >= kMoveOn && count_ >= kSightings;
}

}  // namespace live
