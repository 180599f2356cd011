// The recording screen's camera mode and field-of-view factor.
#include <gtest/gtest.h>

#include <cmath>

#include "video/capture_choice.h"

namespace video {
namespace {

// Builds a mode with a single rate range from 1 to maxRate.
capture::Format mode(int width, int height, double maxRate, bool binned = false, double angle = 60) {
    capture::Format f;
    f.width = width;
    f.height = height;
    f.rates = {{1, maxRate}};
    f.binned = binned;
    f.fieldOfView = angle;
    return f;
}

TEST(CaptureChoiceTest, FastestHdModeAndLastUnbinnedReference) {
    struct Case {
        const char* name;
        std::vector<capture::Format> formats;
        // Both are indices into formats, empty when no mode qualifies. Fast is the highest rate
        // among the 1280 x 720 modes, binned or not; reference is the last unbinned one of that
        // size. With 30, 240 binned and 60, fast is 1 and reference is 2.
        std::optional<size_t> fast, reference;
    } cases[] = {
        {"fastest wins", {mode(1280, 720, 30), mode(1280, 720, 240, true), mode(1280, 720, 60)}, 1, 2},
        {"a tie keeps the first", {mode(1280, 720, 120), mode(1280, 720, 120)}, 0, 1},
        {"other sizes are ignored", {mode(1920, 1080, 240), mode(1280, 720, 30), mode(640, 360, 120)}, 1, 1},
        {"all binned: no reference", {mode(1280, 720, 120, true)}, 0, std::nullopt},
        {"no HD mode", {mode(640, 480, 30)}, std::nullopt, std::nullopt},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const VideoFormatChoice choice = chooseVideoFormats(c.formats);
        EXPECT_EQ(choice.fast, c.fast);
        EXPECT_EQ(choice.reference, c.reference);
    }
}

TEST(CaptureChoiceTest, RecordingRateClasses) {
    // The pairs pin both sides of each class boundary: 221 counts as 240 but 220 as 120, 119.5
    // still counts as 120 but 119 as 60, and 59 drops to 30.
    const std::pair<double, int> cases[] = {{240, 240}, {221, 240}, {220, 120}, {120, 120}, {119.5, 120},
                                            {119, 60},  {100, 60},  {60, 60},   {59, 30},   {25, 30}};
    for (const auto& [rate, expected] : cases) EXPECT_EQ(frmRateFor(rate), expected) << rate;
}

TEST(CaptureChoiceTest, FieldOfViewFactor) {
    // Unmeasured device: the mode's own angle.
    EXPECT_NEAR(setupFovFactor(63.2, 63.2, 0, 0.85f), 1.2304, 1e-4);
    // Measured device: its 1280 x 720 factor, scaled when the fast mode sees less than the reference.
    EXPECT_FLOAT_EQ(setupFovFactor(60, 60, 1, 0.85f), 0.85f);
    // The scale is the ratio of the half-angle tangents, not of the angles: 0.4663 / 0.5774 is
    // about 0.808, so 0.85 becomes about 0.686.
    EXPECT_NEAR(setupFovFactor(50, 60, 1, 0.85f), 0.85 * std::tan(25 * M_PI / 180) / std::tan(30 * M_PI / 180), 1e-6);
    // Zoomed recordings store half.
    EXPECT_FLOAT_EQ(recordingFov(1.2f, true), 0.6f);
    EXPECT_FLOAT_EQ(recordingFov(1.2f, false), 1.2f);
}

}  // namespace
}  // namespace video
