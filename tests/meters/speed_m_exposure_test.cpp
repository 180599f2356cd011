// Duroz I's exposure program: along the line from 1/1000 s at the lowest ISO to 1/125 s at the
// highest, never longer than a frame, and only beyond the dead band.
#include <gtest/gtest.h>

#include <cmath>
#include <optional>

#include "fakes/kit/fake_exposure_device.h"
#include "meters/speed_m_exposure.h"

namespace meters {
namespace {

// ISO 50 to 1600, up to 1/30 s a frame.
struct FakeDevice : fakes::FakeExposureDevice {
    FakeDevice() { minIso = 50; }
};

TEST(SpeedMExposureTest, ReadingsMoveAlongTheProgramLine) {
    FakeDevice device;
    SpeedMExposure program;
    EXPECT_FALSE(program.correction({1, 0.01, 100, 1.0 / 30}));  // not derived yet
    program.derive(device);
    struct Case {
        const char* name;
        SpeedMExposure::Reading reading;
        std::optional<double> duration;
        double iso;
    };
    const Case cases[] = {
        {"inside the dead band", {0.1, 0.01, 100, 1.0 / 30}, std::nullopt, 0},
        // 1/100 s at ISO 113 and half a stop to go: the line's middle, 1/354 s at ISO 283.
        {"on the line", {0.5, 0.01, 113.14, 1.0 / 30}, 1 / 353.6, 282.8},
        {"brighter than the line", {1, 1.0 / 2000, 50, 1.0 / 30}, 1.0 / 4000, 50},
        // Darker than the line's end: the highest ISO (less one), and no longer than a frame.
        {"darker than the line", {-3, 1.0 / 60, 1600, 1.0 / 30}, 1.0 / 30, 1599},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const auto s = program.correction(c.reading);
        ASSERT_EQ(s.has_value(), c.duration.has_value());
        if (!s) continue;
        EXPECT_NEAR(s->duration, *c.duration, *c.duration * 0.01);
        EXPECT_NEAR(s->iso, c.iso, c.iso * 0.01);
    }
}

TEST(SpeedMExposureTest, ARefusedLockChangesNothingAndTheNextCheckTriesAgain) {
    FakeDevice device;
    device.offset = 1;
    SpeedMExposure program;
    program.derive(device);
    device.refuse = true;
    EXPECT_FALSE(program.adjust(device));
    EXPECT_EQ(device.sets, 0);
    device.refuse = false;
    EXPECT_TRUE(program.adjust(device));
    EXPECT_EQ(device.sets, 1);
    EXPECT_EQ(device.locks, 0);
}

}  // namespace
}  // namespace meters
