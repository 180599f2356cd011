#pragma once
// Where the device's tilt comes from: samples of gravity in g along the device's axes (x to the
// right of the screen, y to its top, z out of the screen; lying flat, screen up, reads (0, 0, -1)),
// delivered on the main queue at a steady interval.
#include <functional>
#include <memory>
#include <optional>
#include <string>

#include "platform/dispatch/cancel.h"

namespace settings {
class PlatformSettings;
}

namespace services {

struct MotionSample {
    float x = 0, y = 0, z = 0;
};

// Gravity alone (motion already taken out), or raw acceleration that still needs smoothing.
enum class MotionKind { gravity, acceleration };

class MotionSource {
public:
    using Handler = std::function<void(const MotionSample&)>;
    virtual ~MotionSource();

    virtual MotionKind kind() const = 0;
    virtual std::string describe() const = 0;
    // Samples every `interval` seconds on the program's main queue until stop(); a sample that
    // cannot be read is skipped. A second start replaces the first.
    void start(double interval, Handler handler);
    void stop();
    bool running() const { return running_; }

    // One sample now, or none when the source cannot be read.
    virtual std::optional<MotionSample> read() = 0;

private:
    dispatch::Cancel timer_;
    bool running_ = false;
};

// The source the platform settings choose: an IIO accelerometer (the first one found, unless the
// settings ask for the simulated source), else the simulated tilt.
std::unique_ptr<MotionSource> makeMotionSource(const settings::PlatformSettings& platform);

}  // namespace services
