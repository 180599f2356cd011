#pragma once
// The timing devices' motion trigger: eight 40 x 140 blocks in a band 80 pixels wide in the middle
// of the 1280 x 720 picture (columns 600-679, rows 80-639), four above each other and two side by
// side. Each frame's block histograms are compared with an earlier frame's (the one before, or at
// 60 frames per second the one two before); when the least similar block falls below the
// sensitivity, and one second of frames has passed since the last trigger, the frame triggers.
//
// Frame queue only: one trigger is fed by one queue at a time. The state is meant to outlive a
// screen (the first frame of a visit is compared with the last of the one before), so its owner
// may keep it longer than a session.
#include <cstdint>

#include "kit/block_similarity.h"
#include "platform/image/frame.h"

namespace meters {

class StripTrigger {
public:
    static constexpr int kStrips = 8;

    enum class Outcome {
        still,      // no trigger
        triggered,  // this frame triggers
        skipped,    // no pixels, or not a 1280 x 720 frame whose rows fit its planes: not counted
    };

    // One frame. `sensitivity` is the threshold (0.8 by default; a similarity equal to it does not
    // trigger); `fps60` picks the two-frames-back reference and the 60-frame dead time.
    Outcome frame(const image::Frame& frame, float sensitivity, bool fps60);

    // The smallest similarity of the last frame handled (1 before any).
    float lastSimilarity() const { return lastSimilarity_; }
    int framesSinceTrigger() const { return framesSinceTrigger_; }

private:
    using Histograms = float[kStrips][kit::kFoldedBins];
    Histograms referenceY_{}, referenceUV_{};
    Histograms previousY_{}, previousUV_{};
    int framesSinceTrigger_ = 0;
    float lastSimilarity_ = 1;
};

}  // namespace meters
