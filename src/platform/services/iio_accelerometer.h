#pragma once
// An accelerometer of the kernel's industrial I/O subsystem, read from sysfs: each axis as
// (raw + offset) x scale in m/s^2, turned by the device's mount matrix into the machine's frame and
// by the configured axis mapping into the device's axes. The sensor reads the push against gravity
// (+1 g up when at rest), so the sample's sign is turned to give gravity itself.
#include <array>
#include <filesystem>
#include <optional>

#include "platform/services/motion_source.h"
#include "platform/settings/platform_settings.h"

namespace services {

inline constexpr const char* kIioDevices = "/sys/bus/iio/devices";

class IioAccelerometer final : public MotionSource {
public:
    // The first device under `devices` that has accelerometer channels; none without one.
    static std::optional<std::filesystem::path> find(const std::filesystem::path& devices = kIioDevices);

    IioAccelerometer(std::filesystem::path device, std::array<settings::AxisMapping, 3> axes);

    MotionKind kind() const override { return MotionKind::acceleration; }
    std::string describe() const override { return "IIO accelerometer " + device_.string(); }
    std::optional<MotionSample> read() override;

    // Rows of the mount matrix; the identity when the device names none or it cannot be read.
    const std::array<std::array<double, 3>, 3>& mountMatrix() const { return mount_; }

private:
    std::optional<double> axisValue(char axis) const;

    std::filesystem::path device_;
    std::array<settings::AxisMapping, 3> axes_;
    std::array<std::array<double, 3>, 3> mount_{{{1, 0, 0}, {0, 1, 0}, {0, 0, 1}}};
};

}  // namespace services
