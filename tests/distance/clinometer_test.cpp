// The clinometer fed by a scripted tilt on a virtual-time main queue: distances, units, the
// smoothing of raw acceleration, and the two calibration steps.
#include <cmath>
#include <gtest/gtest.h>
#include <numbers>
#include <vector>

#include "distance/clinometer.h"
#include "platform/dispatch/main_queue.h"
#include "platform/dispatch/manual_main_queue.h"
#include "platform/services/simulated_motion.h"

namespace distance {
namespace {

double tanDeg(double d) { return std::tan(d * std::numbers::pi / 180); }

class ClinometerTest : public testing::Test {
protected:
    // The constructor installs the queue before a test body starts any timer, and the destructor
    // body runs before the members are destroyed, so the dispatch layer is never left holding a
    // pointer to a dead queue.
    ClinometerTest() { dispatch::setMainQueue(&queue); }
    ~ClinometerTest() override { dispatch::setMainQueue(nullptr); }

    // Plays `samples` samples of the script into the clinometer, 20 a second.
    void play(services::MotionSource& source, Clinometer& clino, int samples) {
        source.start(0.05, [&](const services::MotionSample& s) { clino.sample(s); });
        // The extra millisecond keeps the last tick inside the span despite rounding. Three
        // samples advance the clock by 0.151 s, which covers the tick at 0.15 but not the one at
        // 0.20.
        queue.advance(0.05 * samples + 0.001);
        source.stop();
    }

    dispatch::ManualMainQueue queue;
};

TEST_F(ClinometerTest, DistanceFromEyeHeightAndTilt) {
    struct Case {
        double degreesDown;
        float eye;
        int unit;
        double expected;
    };
    // The distance is (eye height - 0.12 m) / tan(tilt), so an eye height of 1.78 leaves 1.66 on
    // top. In feet the 0.12 m has to be converted first: 5.84 - 0.394 = 5.446, and at 30 degrees
    // that gives 9.43 ft.
    const Case cases[] = {
        {5, 1.78f, 0, 1.66 / tanDeg(5)},
        {45, 1.78f, 0, 1.66},
        {30, 1.78f, 0, 1.66 / tanDeg(30)},
        {30, 5.84f, 1, (5.84 - 0.12 * 3.2808399) / tanDeg(30)},  // 0.394 ft between eye and edge
        {-10, 1.78f, 0, -1.66 / tanDeg(10)},                     // looking up: negative, as it is
        {90, 1.78f, 0, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.degreesDown);
        services::SimulatedMotion source({c.degreesDown});
        Clinometer clino(services::MotionKind::gravity, {});
        play(source, clino, 3);
        const auto d = clino.distance(c.eye, c.unit);
        ASSERT_TRUE(d);
        // The tolerance is relative for long distances and absolute below 1. At 5 degrees, 18.97 m
        // may be off by 0.0019, while the 90 degree case, which expects 0, still gets 1e-4.
        EXPECT_NEAR(*d, c.expected, 1e-4 * std::max(1.0, std::abs(c.expected)));
    }
}

TEST_F(ClinometerTest, NoDistanceBeforeTheFirstSampleOrWhenHeldLevel) {
    services::SimulatedMotion source({0});
    Clinometer clino(services::MotionKind::gravity, {});
    // With no sample yet the result is an empty optional, not 0, so callers have to test it before
    // they dereference it.
    EXPECT_FALSE(clino.distance(1.78f, 0));
    play(source, clino, 2);
    EXPECT_TRUE(clino.hasTilt());
    EXPECT_FALSE(clino.distance(1.78f, 0)) << "za is 0: no finite distance";
}

TEST_F(ClinometerTest, TheUnitChangesOnlyTheOffsetTerm) {
    services::SimulatedMotion source({45});
    Clinometer clino(services::MotionKind::gravity, {});
    play(source, clino, 1);
    // At 45 degrees the x and z parts of gravity are equal, so their ratio is 1 and the result is
    // just the eye height minus the offset.
    EXPECT_NEAR(*clino.distance(1.78f, 0), 1.66, 1e-5);
    EXPECT_NEAR(*clino.distance(1.78f, 1), 1.78 - 0.12 * 3.2808399, 1e-5);
}

TEST_F(ClinometerTest, OffsetsAreAddedToEverySample) {
    services::SimulatedMotion source({45});
    Clinometer clino(services::MotionKind::gravity, {0.1f, 0, -0.1f});
    play(source, clino, 1);
    const double g = std::sqrt(0.5);
    // The distance is 1.66 times x / z after the offsets are added. Here that is 1.66 * (-0.607 /
    // -0.807), about 1.249 instead of 1.66.
    EXPECT_NEAR(*clino.distance(1.78f, 0), 1.66 * (-g + 0.1) / (-g - 0.1), 1e-5);
}

TEST_F(ClinometerTest, RawAccelerationIsSmoothed) {
    // Level for a while, then a step to 45 degrees: 6 % of each sample, so 95.5 % after 50.
    services::SimulatedMotion source({90, 45}, 200);
    Clinometer clino(services::MotionKind::acceleration, {});
    play(source, clino, 200);
    EXPECT_NEAR(clino.tilt().z, -1, 1e-4);
    // This second run carries on with the script at 45 degrees, and the smoothed value from the
    // first run is its starting point.
    play(source, clino, 50);
    const double target = -std::sqrt(0.5);
    // This is the share of the way from -1 to -0.7071 that z has gone. After 50 samples 0.94^50 =
    // 0.045 of the step is still left.
    const double covered = (clino.tilt().z - -1) / (target - -1);
    EXPECT_NEAR(covered, 1 - std::pow(0.94, 50), 1e-4);
    EXPECT_NEAR(clino.tilt().x, target * (1 - std::pow(0.94, 50)) + -0 * std::pow(0.94, 50), 1e-4);
}

TEST_F(ClinometerTest, CalibrationInTwoSteps) {
    Clinometer clino(services::MotionKind::gravity, {});
    clino.sample({-0.5f, 0, -0.5f});
    const float before = *clino.distance(1.78f, 0);

    EXPECT_EQ(clino.beginCalibrationStep(), 1);
    // A step takes 50 samples. The first 49 report calibrating and the 50th reports stepDone, so
    // an off-by-one in the count shows here.
    for (int i = 0; i < 49; ++i) EXPECT_EQ(clino.sample({0.02f, -0.01f, -1.03f}), Clinometer::Sampled::calibrating);
    EXPECT_EQ(clino.calibrationSamples(), 49);
    EXPECT_EQ(clino.sample({0.02f, -0.01f, -1.03f}), Clinometer::Sampled::stepDone);
    EXPECT_FALSE(clino.calibrating());
    EXPECT_FALSE(clino.calibratedOffsets()) << "the first step stores nothing";
    EXPECT_EQ(*clino.distance(1.78f, 0), before) << "calibration samples are not tilt";

    EXPECT_EQ(clino.beginCalibrationStep(), 2);
    for (int i = 0; i < 50; ++i) clino.sample({0.04f, 0.01f, -0.99f});
    const auto offsets = clino.calibratedOffsets();
    ASSERT_TRUE(offsets);
    // The x offset is the negated mean of the two steps, (-0.02 - 0.04) / 2 = -0.03. In z the
    // first step adds 0 and the second -1 + 0.99, which gives -0.005.
    EXPECT_NEAR(offsets->x, (-0.02 - 0.04) / 2, 1e-6);
    EXPECT_NEAR(offsets->y, (0.01 - 0.01) / 2, 1e-6);
    EXPECT_NEAR(offsets->z, (0 - 1 + 0.99) / 2, 1e-6);
    EXPECT_NEAR(clino.offsets().x, offsets->x, 0) << "in force at once";

    EXPECT_EQ(clino.beginCalibrationStep(), 3);
    for (int i = 0; i < 50; ++i) clino.sample({0.5f, 0.5f, 0.5f});
    EXPECT_NEAR(clino.offsets().x, offsets->x, 0) << "a third step changes nothing";
    clino.sample({-0.5f, 0, -0.5f});
    // After the third step samples count as tilt again, with the offsets of the first two steps
    // added: -0.5 - 0.03 = -0.53.
    EXPECT_NEAR(clino.tilt().x, -0.5f + offsets->x, 1e-6);
}

}  // namespace
}  // namespace distance
