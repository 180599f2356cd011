// The timing devices' strip trigger on synthetic frames.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <optional>
#include <vector>

#include "live/synthetic_scene.h"
#include "meters/strip_trigger.h"

namespace meters {
namespace {

using livetest::PixelBox;
using livetest::sceneFrame;
using Outcome = StripTrigger::Outcome;

constexpr PixelBox kInBand{560, 300, 720, 420};  // an object across the band

// Feeds `count` frames, with `box` on and off so that each frame differs from the one it is
// compared with (the one before; at 60 frames a second the one two before); the outcomes.
std::vector<Outcome> feed(StripTrigger& t, int count, std::optional<PixelBox> box, bool fps60 = false,
                          float sensitivity = 0.8f) {
    static const image::FramePtr still = sceneFrame(0);
    const image::FramePtr changed = box ? sceneFrame(0, {*box}) : still;
    std::vector<Outcome> out;
    for (int i = 0; i < count; ++i)
        out.push_back(t.frame((i / (fps60 ? 2 : 1)) % 2 == 0 ? changed : still, sensitivity, fps60));
    return out;
}

int triggers(const std::vector<Outcome>& outcomes) {
    return static_cast<int>(std::count(outcomes.begin(), outcomes.end(), Outcome::triggered));
}

TEST(StripTrigger, AStillSceneOrAChangeOutsideTheBandNeverTriggers) {
    const PixelBox outside[] = {
        {0, 0, 600, 720},      // left of column 600
        {680, 0, 1280, 720},   // right of column 679
        {560, 0, 720, 80},     // above row 80
        {560, 640, 720, 720},  // below row 639
    };
    for (bool fps60 : {false, true}) {
        StripTrigger still;
        EXPECT_EQ(triggers(feed(still, 200, std::nullopt, fps60)), 0);
        for (const PixelBox& box : outside) {
            StripTrigger t;
            feed(t, 70, std::nullopt, fps60);
            EXPECT_EQ(triggers(feed(t, 200, box, fps60)), 0) << box.x0 << "," << box.y0 << " fps60 " << fps60;
        }
    }
}

TEST(StripTrigger, OneSecondOfFramesAfterATriggerCannotTrigger) {
    struct Case {
        bool fps60;
        int dead;
    };
    for (const Case c : {Case{false, 30}, Case{true, 60}}) {
        StripTrigger t;
        // The first frames, compared with an empty reference, are within the start's dead time.
        EXPECT_EQ(triggers(feed(t, c.dead, std::nullopt, c.fps60)), 0);
        // A change in every frame: the first triggers, then every (dead + 1)th.
        const auto outcomes = feed(t, 3 * (c.dead + 1), kInBand, c.fps60);
        for (size_t i = 0; i < outcomes.size(); ++i)
            EXPECT_EQ(outcomes[i] == Outcome::triggered, i % static_cast<size_t>(c.dead + 1) == 0)
                << "frame " << i << " fps60 " << c.fps60;
    }
}

TEST(StripTrigger, ASimilarityEqualToTheSensitivityDoesNotTrigger) {
    StripTrigger probe;
    feed(probe, 30, std::nullopt);
    feed(probe, 1, kInBand, false, 0);
    const float e = probe.lastSimilarity();
    ASSERT_GT(e, 0);
    ASSERT_LT(e, 1);
    for (const auto& [sensitivity, expected] :
         {std::pair{e, Outcome::still}, std::pair{std::nextafter(e, 1.0f), Outcome::triggered}}) {
        StripTrigger t;
        feed(t, 30, std::nullopt);
        EXPECT_EQ(feed(t, 1, kInBand, false, sensitivity)[0], expected) << sensitivity;
    }
}

TEST(StripTrigger, At60FramesASecondEachFrameIsComparedWithTheOneTwoBefore) {
    StripTrigger t;
    feed(t, 60, std::nullopt, true);
    // Two frames alike in a row after the change: the second is still compared with the still one.
    const image::FramePtr changed = sceneFrame(0, {kInBand});
    EXPECT_EQ(t.frame(changed, 0.8f, true), Outcome::triggered);
    StripTrigger t30;
    feed(t30, 30, std::nullopt);
    t30.frame(changed, 0, false);
    EXPECT_EQ(t30.frame(changed, 0.8f, false), Outcome::still);  // the same as the one before
    EXPECT_FLOAT_EQ(t30.lastSimilarity(), 1);
    feed(t, 1, std::nullopt, true);  // (changed, still): the next changed frame is compared with `changed`
    EXPECT_FLOAT_EQ((t.frame(changed, 0, true), t.lastSimilarity()), 1);
}

TEST(StripTrigger, FramesItCannotReadAreSkippedWithoutCounting) {
    StripTrigger t;
    feed(t, 40, std::nullopt);
    const int counted = t.framesSinceTrigger();
    EXPECT_EQ(t.frame(image::Frame::withoutPixels(1), 0.8f, false), Outcome::skipped);
    EXPECT_EQ(t.frame(sceneFrame(1, {kInBand}, 640, 360), 0.8f, false), Outcome::skipped);
    EXPECT_EQ(t.framesSinceTrigger(), counted);
    // Rows longer than the picture are read by their own length.
    EXPECT_EQ(t.frame(sceneFrame(1, {kInBand}, 1280, 720, 64), 0.8f, false), Outcome::triggered);
}

// A box `length` long and `height` high moving along row 360 at `speed` px/s (negative: right to
// left), its front on the line (column 640) at time `crossing`; the frame at `time`, its place
// rounded to the pixel.
image::FramePtr movingBox(double time, double speed, double crossing, int length, int height) {
    const double front = 640 + speed * (time - crossing);
    const int x = static_cast<int>(std::lround(front));
    const PixelBox box = speed > 0 ? PixelBox{x - length, 360 - height / 2, x, 360 + height / 2}
                                   : PixelBox{x, 360 - height / 2, x + length, 360 + height / 2};
    return sceneFrame(time, {box});
}

TEST(StripTrigger, ATriggerIsTimedWhenTheObjectsFrontReachesTheLine) {
    struct Case {
        const char* name;
        double speed;  // px/s
        int length, height;
        double rate, phase;  // frames a second; the crossing's place between two frames
    } cases[] = {
        {"a long box, decided on its body", 900, 330, 150, 30, 0.13},
        {"a short box from the right", -1400, 120, 80, 30, 0.5},
        {"a long box at 60 frames a second", 900, 330, 150, 60, 0.81},
        {"a tall box from the right at 60 frames a second", -1400, 242, 110, 60, 0.13},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const bool fps60 = c.rate > 55;
        StripTrigger t;
        const double crossing = (70 + c.phase) / c.rate;
        std::optional<StripTrigger::Crossing> timed;
        int triggers = 0;
        for (int i = 0; i < 100 && !timed; ++i) {
            const double time = i / c.rate;
            if (t.frame(movingBox(time, c.speed, crossing, c.length, c.height), 0.8f, fps60) == Outcome::triggered)
                ++triggers;
            timed = t.takeCrossing();
        }
        EXPECT_EQ(triggers, 1);
        ASSERT_TRUE(timed.has_value());
        EXPECT_TRUE(timed->placed);
        // Within a pixel and a half of travel: the frames place the box to the nearest pixel.
        EXPECT_NEAR(timed->time, crossing, 1.5 / std::abs(c.speed));
        EXPECT_GE(timed->uncertainty, std::abs(timed->time - crossing));
        EXPECT_LT(timed->uncertainty, 0.25 / c.rate);
    }
}

TEST(StripTrigger, AFrontThatChangesTheBandTooLittleIsSaidOnceAndNotTimed) {
    // A box 24 px high changes a strip by far less than the sensitivity asks.
    StripTrigger t;
    std::vector<Outcome> outcomes;
    for (int i = 0; i < 90; ++i) {
        outcomes.push_back(t.frame(movingBox(i / 30.0, 900, 60.3 / 30, 200, 24), 0.8f, false));
        EXPECT_FALSE(t.takeCrossing().has_value()) << "frame " << i;
    }
    EXPECT_EQ(triggers(outcomes), 0);
    EXPECT_EQ(std::count(outcomes.begin(), outcomes.end(), Outcome::faint), 1);
}

TEST(StripTrigger, AFlickeringLightOnAPlainSceneTriggersNothing) {
    // A plain surface under a light on 50 Hz mains, seen at 30 frames a second: each frame's
    // brightness moves its whole histogram by a bin or more.
    // At the most sensitive setting of the three the issue names (0.8, 0.9, 0.95): the others trigger on less.
    for (float sensitivity : {0.95f}) {
        StripTrigger t;
        std::vector<Outcome> outcomes;
        for (int i = 0; i < 75; ++i) {
            const double time = i / 30.0, gain = 1 + 0.06 * std::sin(2 * M_PI * 100 * time);
            std::vector<uint8_t> luma(1280 * 720, uint8_t(std::lround(100 * gain))), chroma(1280 * 360, 128);
            outcomes.push_back(t.frame(image::Frame::nv12(1280, 720, std::move(luma), 1280, std::move(chroma), 1280, time),
                                       sensitivity, false));
        }
        EXPECT_EQ(triggers(outcomes), 0) << sensitivity;
    }
}

}  // namespace
}  // namespace meters
