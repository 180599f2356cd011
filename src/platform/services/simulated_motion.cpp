/*
 * Plays a list of tilt angles as gravity samples, advancing by the number of read() calls rather
 * than by time.
 */
#include "platform/services/simulated_motion.h"

#include <algorithm>
#include <cmath>
#include <numbers>

namespace services {

SimulatedMotion::SimulatedMotion(std::vector<double> degreesDown, int samplesPerStep)
    : script_(std::move(degreesDown)), samplesPerStep_(std::max(samplesPerStep, 1)) {
    // read() takes the size minus one as its last index, so the script must hold at least one
    // angle.
    if (script_.empty()) script_.push_back(0);
}

MotionSample SimulatedMotion::gravityAt(double degreesDown) {
    const double a = degreesDown * std::numbers::pi / 180;
    return {static_cast<float>(-std::cos(a)), 0, static_cast<float>(-std::sin(a))};
}

std::optional<MotionSample> SimulatedMotion::read() {
    // At 20 samples per step, calls 0 to 19 use the first angle and 20 to 39 the second.
    const size_t step = std::min<size_t>(static_cast<size_t>(taken_ / samplesPerStep_), script_.size() - 1);
    ++taken_;
    return gravityAt(script_[step]);
}

}  // namespace services
