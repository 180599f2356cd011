#pragma once
// How often something may happen, whatever asks for it: `perSecond` on average, `burst` at once.
// The budget starts full. Not thread-safe: the owner guards it.
#include <algorithm>

namespace core {

class RateBudget {
public:
    RateBudget(double perSecond, double burst) : perSecond_(perSecond), burst_(std::max(1.0, burst)) {}

    // True, and one less left, when the budget has one at `now` (seconds on any steady clock).
    bool take(double now) {
        left_ = started_ ? std::min(burst_, left_ + (now - updated_) * perSecond_) : burst_;
        started_ = true;
        updated_ = now;
        if (left_ < 1) return false;
        left_ -= 1;
        return true;
    }

private:
    double perSecond_, burst_;
    double left_ = 0, updated_ = 0;
    bool started_ = false;
};

}  // namespace core
