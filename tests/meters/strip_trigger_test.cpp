// The timing devices' strip trigger on synthetic frames.
#include <gtest/gtest.h>

#include <cmath>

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
        out.push_back(t.frame(*((i / (fps60 ? 2 : 1)) % 2 == 0 ? changed : still), sensitivity, fps60));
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
    EXPECT_EQ(t.frame(*changed, 0.8f, true), Outcome::triggered);
    StripTrigger t30;
    feed(t30, 30, std::nullopt);
    t30.frame(*changed, 0, false);
    EXPECT_EQ(t30.frame(*changed, 0.8f, false), Outcome::still);  // the same as the one before
    EXPECT_FLOAT_EQ(t30.lastSimilarity(), 1);
    feed(t, 1, std::nullopt, true);  // (changed, still): the next changed frame is compared with `changed`
    EXPECT_FLOAT_EQ((t.frame(*changed, 0, true), t.lastSimilarity()), 1);
}

TEST(StripTrigger, FramesItCannotReadAreSkippedWithoutCounting) {
    StripTrigger t;
    feed(t, 40, std::nullopt);
    const int counted = t.framesSinceTrigger();
    EXPECT_EQ(t.frame(*image::Frame::withoutPixels(1), 0.8f, false), Outcome::skipped);
    EXPECT_EQ(t.frame(*sceneFrame(1, {kInBand}, 640, 360), 0.8f, false), Outcome::skipped);
    EXPECT_EQ(t.framesSinceTrigger(), counted);
    // Rows longer than the picture are read by their own length.
    EXPECT_EQ(t.frame(*sceneFrame(1, {kInBand}, 1280, 720, 64), 0.8f, false), Outcome::triggered);
}

}  // namespace
}  // namespace meters
