#pragma once
// The timing devices' motion trigger: eight 40 x 140 blocks in a band 80 pixels wide in the middle
// of the 1280 x 720 picture (columns 600-679, rows 80-639), four above each other and two side by
// side, and six more that bridge the seams between them (rows 150-569, shifted by half a block),
// so an object crossing on a seam is seen whole by one block rather than halved by two. Each frame's block histograms are compared with an earlier frame's (the one before, or at
// 60 frames per second the one two before); when the least similar block falls below the
// sensitivity, and one second of frames has passed since the last trigger, the frame triggers.
//
// Whether to trigger is decided on the band; when is the moment the object's front reached the
// line in the band's middle (FrontCrossing), placed between frames on their capture times, found
// in the frames before the trigger or the few after it. A flickering light's swing is divided out
// of every frame first (kit::SteadyLight), so a light on mains alone triggers nothing.
//
// Frame queue only: one trigger is fed by one queue at a time. The state is meant to outlive a
// screen (the first frame of a visit is compared with the last of the one before), so its owner
// may keep it longer than a session.
#include <cstdint>
#include <optional>

#include "kit/block_similarity.h"
#include "kit/steady_light.h"
#include "meters/front_crossing.h"
#include "platform/image/frame.h"

namespace meters {

class StripTrigger {
public:
    static constexpr int kStrips = 14;  // 7 rows of blocks (4, and the 3 bridging their seams) x 2

    StripTrigger();

    enum class Outcome {
        still,      // no trigger
        triggered,  // this frame triggers
        skipped,    // no pixels, or not a 1280 x 720 frame whose rows fit its planes: not counted
        faint,      // something's front crossed the line, but the band changed too little to trigger
    };

    // When the last trigger's object reached the line.
    struct Crossing {
        double time = 0;         // on the frames' clock, s
        double uncertainty = 0;  // s
        bool placed = false;     // between frames by its front; else the trigger frame's own time
    };

    // One frame. `sensitivity` is the threshold (0.8 by default; a similarity equal to it does not
    // trigger); `fps60` picks the two-frames-back reference and the 60-frame dead time.
    Outcome frame(const image::FramePtr& frame, float sensitivity, bool fps60);
    // The last trigger's crossing, given once: with the trigger's own frame when its front had
    // passed the line already, else with one of the next frames (at the latest half a second on).
    std::optional<Crossing> takeCrossing();

    // The smallest similarity of the last frame handled (1 before any).
    float lastSimilarity() const { return lastSimilarity_; }
    int framesSinceTrigger() const { return framesSinceTrigger_; }

private:
    using Histograms = float[kStrips][kit::kFoldedBins];
    float similarity(const image::Frame& f, Histograms& y, Histograms& uv) const;
    void follow(const std::optional<PlacedCrossing>& placed, bool triggered, bool inDeadTime, double time,
                bool fps60, Outcome& outcome);

    Histograms referenceY_{}, referenceUV_{};
    Histograms previousY_{}, previousUV_{};
    int framesSinceTrigger_ = 0;
    float lastSimilarity_ = 1;

    kit::SteadyLight light_;
    FrontCrossing fronts_;
    // A front that crossed the line and no trigger has claimed yet, with its frames since.
    std::optional<PlacedCrossing> unclaimed_;
    int unclaimedAge_ = 0;
    bool unclaimedInDeadTime_ = false;
    // A trigger waiting for its front to reach the line.
    bool waiting_ = false;
    int waited_ = 0;
    double triggerTime_ = 0;
    double lastTime_ = 0, frameInterval_ = 1.0 / 30;
    std::optional<Crossing> ready_;
};

}  // namespace meters
