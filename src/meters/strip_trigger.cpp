#include "meters/strip_trigger.h"

#include <algorithm>
#include <cstddef>
#include <cstring>
#include <iterator>

#include "platform/image/convert.h"

namespace meters {

namespace {

constexpr int kStripW = 40, kStripH = 140;     // luma pixels of one strip
constexpr int kBandX = 600, kBandY = 80;       // the band's top left corner
constexpr int kChromaStripH = kStripH / 2;     // chroma rows of one strip (40 bytes: 20 Cb,Cr pairs)
// The top rows of the strips: the band's four, then the three half a strip lower that bridge them.
constexpr int kStripTops[] = {80, 220, 360, 500, 150, 290, 430};
static_assert(std::size(kStripTops) * 2 == StripTrigger::kStrips);
constexpr float kStripLumaValues = kStripW * kStripH;
constexpr int kDeadFrames30 = 30, kDeadFrames60 = 60;  // one second of frames after a trigger
// A front that crossed the line stays the trigger's for this long: the band may decide on the
// object's body or back. A trigger whose front has not crossed yet waits for it as long.
constexpr double kClaimTime = 0.6;  // s

}  // namespace

StripTrigger::StripTrigger() : light_(kBandY, kBandY + 4 * kStripH) {}

float StripTrigger::similarity(const image::Frame& f, Histograms& y, Histograms& uv) const {
    float e = 1;
    for (size_t d = 0; d < std::size(kStripTops); ++d) {
        for (int c = 0; c < 2; ++c) {
            const int k = 2 * static_cast<int>(d) + c;
            const int x = kBandX + kStripW * c;
            kit::countFolded(f.luma() + static_cast<ptrdiff_t>(kStripTops[d]) * f.lumaRowBytes() + x, kStripW, kStripH,
                             f.lumaRowBytes(), y[k]);
            kit::countFolded(f.chroma() + static_cast<ptrdiff_t>(kStripTops[d] / 2) * f.chromaRowBytes() + x, kStripW,
                             kChromaStripH, f.chromaRowBytes(), uv[k]);
            e = std::min(e, kit::blockSimilarity(y[k], referenceY_[k], uv[k], referenceUV_[k], kit::kFoldedBins,
                                                 kStripLumaValues));
        }
    }
    return e;
}

StripTrigger::Outcome StripTrigger::frame(const image::FramePtr& given, float sensitivity, bool fps60) {
    if (!given || !image::frameProblem(*given, image::Frame::kWidth, image::Frame::kHeight).empty())
        return Outcome::skipped;
    const image::FramePtr f = light_.steady(given);
    Histograms y, uv;
    const float e = similarity(*f, y, uv);
    // No running average: each frame is compared with the one before, or at 60 frames per second
    // with the one two before.
    if (fps60) {
        std::memcpy(referenceY_, previousY_, sizeof referenceY_);
        std::memcpy(referenceUV_, previousUV_, sizeof referenceUV_);
        std::memcpy(previousY_, y, sizeof y);
        std::memcpy(previousUV_, uv, sizeof uv);
    } else {
        std::memcpy(referenceY_, y, sizeof y);
        std::memcpy(referenceUV_, uv, sizeof uv);
    }
    lastSimilarity_ = e;
    const int n = framesSinceTrigger_;
    if (framesSinceTrigger_ < (1 << 30)) ++framesSinceTrigger_;
    const int dead = fps60 ? kDeadFrames60 : kDeadFrames30;
    Outcome outcome = Outcome::still;
    if (e < sensitivity && n >= dead) {
        framesSinceTrigger_ = 0;
        outcome = Outcome::triggered;
    }
    const double time = f->time();
    if (time > lastTime_ && lastTime_ > 0) frameInterval_ = time - lastTime_;
    lastTime_ = time;
    follow(fronts_.frame(f), outcome == Outcome::triggered, n < dead, time, fps60, outcome);
    return outcome;
}

// Pairs each trigger with the front that crossed the line: one that crossed a little before it,
// or the next to cross. A front no trigger claims in time was too faint for the sensitivity (unless
// the trigger was still resting after the last one).
void StripTrigger::follow(const std::optional<PlacedCrossing>& placed, bool triggered, bool inDeadTime, double time,
                          bool fps60, Outcome& outcome) {
    const int claimFrames = static_cast<int>(kClaimTime * (fps60 ? 60 : 30));
    if (placed) {
        unclaimed_ = placed;
        unclaimedAge_ = 0;
        unclaimedInDeadTime_ = inDeadTime;
    }
    if (triggered) {
        waiting_ = true;
        waited_ = 0;
        triggerTime_ = time;
        ready_.reset();
    }
    if (waiting_ && unclaimed_) {
        ready_ = Crossing{unclaimed_->time, unclaimed_->uncertainty, true};
        unclaimed_.reset();
        waiting_ = false;
    } else if (waiting_ && ++waited_ > claimFrames) {
        // Nothing crossed the line as a front does: the trigger frame's own time, a frame's worth
        // of doubt.
        ready_ = Crossing{triggerTime_, frameInterval_, false};
        waiting_ = false;
    }
    if (unclaimed_ && ++unclaimedAge_ > claimFrames) {
        if (!unclaimedInDeadTime_ && outcome == Outcome::still) outcome = Outcome::faint;
        unclaimed_.reset();
    }
}

std::optional<StripTrigger::Crossing> StripTrigger::takeCrossing() {
    auto c = ready_;
    ready_.reset();
    return c;
}

}  // namespace meters
