#pragma once
// Takes a flickering light's swing out of the frames the motion detector compares. Under a light on
// mains the whole scene brightens and dims from frame to frame; on a plain surface that moves its
// histogram by whole bins, and the detector sees motion everywhere the scene is plain. The swing
// is one gain over the whole picture, so it is measured as the median, over the grid's 32 columns,
// of each column's brightness against its running mean (an object covers a few columns only), and
// divided out. A plain surface is one luma value, so a level of error in the measured swing can
// still carry its whole histogram over a bin's edge: while the light flickers, every frame is
// rounded through one fixed pattern of offsets that spreads a plain surface over a bin's width.
// Under a steady light the frame passes unchanged.
//
// Frame queue only: one frame at a time.
#include <array>

#include "kit/picture_span.h"
#include "platform/image/frame.h"

namespace kit {

class SteadyLight {
public:
    // The rows the detector reads, [top, bottom): only they are measured and corrected.
    SteadyLight(int top, int bottom) : top_(top), bottom_(bottom) {}

    // Under a steady light, a swing below this part of the brightness moves no histogram by a bin:
    // left as it is. While the light flickers every frame is corrected, however small its swing.
    static constexpr double kLeaveBelow = 0.01;

    // The frame with the light's swing divided out, or the frame itself. Only the columns of the
    // picture (`span`, not its bars) count.
    image::FramePtr steady(const image::FramePtr& frame, const kit::PictureSpan& span = {});
    double lastGain() const { return gain_; }  // what the last frame was multiplied by
    // The light has been swinging by more than kFlickers of its brightness, on average, lately.
    static constexpr double kFlickers = 0.015;
    bool flickers() const { return swing_ > kFlickers; }

private:
    static constexpr int kColumns = 32;
    int top_, bottom_;
    std::array<double, kColumns> mean_{};  // running mean brightness of each column
    bool started_ = false;
    double gain_ = 1;
    double swing_ = 0;  // running mean of the measured swing
};

}  // namespace kit
