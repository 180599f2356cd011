/*
 * Drives a motion source from a repeating timer on the main queue and chooses which source to
 * build. Each tick calls the subclass's read() and hands the sample on if there is one. The
 * factory tries the hardware first unless the settings ask for simulation.
 */
#include "platform/services/motion_source.h"

#include "platform/core/log.h"
#include "platform/dispatch/main_queue.h"
#include "platform/services/iio_accelerometer.h"
#include "platform/services/simulated_motion.h"
#include "platform/settings/platform_settings.h"

namespace services {

MotionSource::~MotionSource() { stop(); }

void MotionSource::start(double interval, Handler handler) {
    // The earlier timer is cancelled first, so two timers do not deliver side by side.
    stop();
    running_ = true;
    timer_ = dispatch::mainQueue().repeat(interval, [this, handler = std::move(handler)] {
        if (auto sample = read()) handler(*sample);
    });
}

void MotionSource::stop() {
    timer_.cancel();
    timer_ = {};
    running_ = false;
}

std::unique_ptr<MotionSource> makeMotionSource(const settings::PlatformSettings& platform) {
    using settings::MotionSourceKind;
    if (platform.motionSource() != MotionSourceKind::simulated) {
        if (auto device = IioAccelerometer::find()) {
            qlog::line("motion: IIO accelerometer " + device->string());
            return std::make_unique<IioAccelerometer>(*device, platform.motionAxes());
        }
        // Only an explicit wish for the hardware is worth a line here; the automatic choice falls
        // back silently.
        if (platform.motionSource() == MotionSourceKind::iio)
            qlog::line("motion: no IIO accelerometer under " + std::string(kIioDevices) + "; the tilt is simulated");
    }
    return std::make_unique<SimulatedMotion>(platform.motionTilt());
}

}  // namespace services
