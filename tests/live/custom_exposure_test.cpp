// The exposure program line.
#include <gtest/gtest.h>

#include <cmath>

#include "fakes/kit/fake_exposure_device.h"
#include "live/custom_exposure.h"
#include "platform/core/error_out.h"
#include "platform/core/log.h"

namespace {

using live::CustomExposure;
using live::ExposureReading;

// A camera of ISO 25..1600 and 1/100000 .. 1/2 s, running at 30 frames per second.
CustomExposure line() {
    CustomExposure e;
    e.setParameters(25, 1600, 1e-5, 0.5);
    return e;
}

ExposureReading reading(double offset, double duration, double iso, double frame = 1.0 / 30) {
    return {offset, duration, iso, frame, 25, 1600};
}

// The reading whose brightness value (with the offset) is B, at ISO 100.
ExposureReading atBrightness(double B, double offset) {
    const double h = 0.5 * offset;
    const double duration = 1 / std::exp2(B - h + std::log2(100.0));
    return reading(offset, duration, 100);
}

TEST(CustomExposureTest, WalksTheProgramLine) {
    CustomExposure e = line();
    EXPECT_NEAR(e.expParam.minBv, std::log2(40.0), 1e-12);
    EXPECT_NEAR(e.expParam.maxBv, std::log2(125.0 / 1600), 1e-12);
    // Halfway along the line: 1/354 s at ISO 200.
    auto s = e.correction(atBrightness(0.82, 0.4), 0);
    ASSERT_TRUE(s);
    EXPECT_NEAR(1 / s->duration, 354, 1);
    EXPECT_NEAR(s->iso, 200, 1);
    // The two ends of the line.
    auto bright = e.correction(atBrightness(e.expParam.minBv, 0.4), 0);
    EXPECT_NEAR(1 / bright->duration, 1000, 0.5);
    EXPECT_FLOAT_EQ(bright->iso, 26);  // the format's lowest ISO is moved one unit inside
}

TEST(CustomExposureTest, DeadBandDependsOnFlicker) {
    CustomExposure e = line();
    struct Case {
        double offset;
        int flicker;
        bool corrects;
    } cases[] = {
        {0.15, 0, true}, {0.15, 1, false}, {0.15, 2, false}, {0.1, 0, false},
        {-0.15, 0, true}, {0.25, 1, true}, {-0.25, 2, true}, {0.2, 2, false},
    };
    for (const auto& c : cases)
        EXPECT_EQ(e.correction(reading(c.offset, 1.0 / 500, 200), c.flicker).has_value(), c.corrects)
            << c.offset << " flicker " << c.flicker;
}

TEST(CustomExposureTest, ResultsStayInsideTheFrameAndTheCamerasRanges) {
    CustomExposure e = line();
    // Very bright: lowest ISO (+1), shutter shortened by 2^-h, never below the shortest duration.
    auto bright = e.correction(reading(2.0, 1.0 / 4000, 25), 0);
    ASSERT_TRUE(bright);
    EXPECT_FLOAT_EQ(bright->iso, 26);
    EXPECT_NEAR(bright->duration, 1.0 / 8000, 1e-9);
    auto brightest = e.correction(reading(8.0, 1.0 / 40000, 25), 0);
    EXPECT_DOUBLE_EQ(brightest->duration, 1e-5);

    // Very dark: highest ISO (-1), lengthened, but never beyond one frame.
    auto dark = e.correction(reading(-4.0, 1.0 / 100, 1600), 0);
    ASSERT_TRUE(dark);
    EXPECT_FLOAT_EQ(dark->iso, 1599);
    EXPECT_NEAR(dark->duration, 1.0 / 30, 1e-9);
    auto darkAt25 = e.correction(reading(-4.0, 1.0 / 100, 1600, 1.0 / 25), 0);
    EXPECT_NEAR(darkAt25->duration, 1.0 / 25, 1e-9);
}

TEST(CustomExposureTest, FlickerRoundsTheShutterRateDown) {
    CustomExposure e = line();
    const auto& p = e.expParam;
    // A reading whose brightness puts the line's shutter at 1/rate s.
    auto onLine = [&](double rate) {
        ExposureReading r = atBrightness((std::log2(rate) - p.b) / p.a, 0.4);
        return r;
    };
    struct Case {
        const char* name;
        ExposureReading reading;
        int flicker;
        double expectedRate;
    } cases[] = {
        {"1/180 s at 50 Hz: 7.2 steps of 25", onLine(180), 1, 175},
        {"1/100 s at 60 Hz: 3.3 steps of 30", reading(-2.0, 1.0 / 200, 1600), 2, 90},
        {"1/180 s without flicker", onLine(180), 0, 180},
        // Dark end: the current 1/40 s doubled to 1/20 s, longer than one step.
        {"less than one step at 60 Hz", reading(-2.0, 1.0 / 40, 1600, 1.0 / 15), 2, 30},
        // One 50 Hz step (1/25 s) would outlast a 1/30 s frame.
        {"one step longer than a frame", reading(-2.0, 1.0 / 40, 1600, 1.0 / 30), 1, 30},
    };
    for (const auto& c : cases) {
        auto s = e.correction(c.reading, c.flicker);
        ASSERT_TRUE(s) << c.name;
        EXPECT_NEAR(1 / s->duration, c.expectedRate, 1e-3) << c.name;
    }
}

TEST(CustomExposureTest, UnusableReadingsSkipTheCorrection) {
    CustomExposure unset;
    EXPECT_FALSE(unset.correction(reading(1.0, 1.0 / 500, 100), 0)) << "no line before setup";
    CustomExposure e = line();
    const ExposureReading cases[] = {
        reading(1.0, 0, 100),
        reading(1.0, 1.0 / 500, 0),
        reading(std::nan(""), 1.0 / 500, 100),
        reading(1.0, std::numeric_limits<double>::infinity(), 100),
        reading(1.0, 1.0 / 500, std::nan("")),
    };
    for (const auto& r : cases) EXPECT_FALSE(e.correction(r, 0));
}

using FakeCamera = fakes::FakeExposureDevice;

TEST(CustomExposureTest, AppliesThroughTheCameraLock) {
    CustomExposure e;
    FakeCamera cam;
    e.setupExposure(&cam);
    EXPECT_TRUE(cam.custom);
    EXPECT_EQ(cam.locks, 0);
    EXPECT_NEAR(e.expParam.minBv, std::log2(40.0), 1e-12);
    e.adjustExposure(&cam, 0);
    EXPECT_EQ(cam.sets, 1);
    EXPECT_EQ(cam.locks, 0);

    qlog::Capture log;
    cam.refuse = true;
    const double before = cam.duration;
    e.adjustExposure(&cam, 0);
    EXPECT_EQ(cam.duration, before);
    EXPECT_TRUE(log.contains("busy"));
    e.adjustExposure(nullptr, 0);  // no camera: nothing
}

}  // namespace
