#pragma once
// A tilt for a machine without a motion sensor: the device held in landscape (its top edge to
// the left), looking down from level by the scripted angles, each held for `samplesPerStep`
// samples, the last one for good.
#include <vector>

#include "platform/services/motion_source.h"

namespace services {

class SimulatedMotion final : public MotionSource {
public:
    explicit SimulatedMotion(std::vector<double> degreesDown, int samplesPerStep = 20);

    MotionKind kind() const override { return MotionKind::gravity; }
    std::string describe() const override { return "simulated tilt"; }
    std::optional<MotionSample> read() override;

    // Gravity when the view looks `degreesDown` below level (90: straight down, screen up).
    static MotionSample gravityAt(double degreesDown);

private:
    std::vector<double> script_;
    int samplesPerStep_;
    long long taken_ = 0;
};

}  // namespace services
