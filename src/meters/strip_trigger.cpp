#include "meters/strip_trigger.h"

#include <algorithm>
#include <cstddef>
#include <cstring>

#include "platform/image/convert.h"

namespace meters {

namespace {

constexpr int kStripW = 40, kStripH = 140;     // luma pixels of one strip
constexpr int kBandX = 600, kBandY = 80;       // the band's top left corner
constexpr int kChromaStripH = kStripH / 2;     // chroma rows of one strip (40 bytes: 20 Cb,Cr pairs)
constexpr float kStripLumaValues = kStripW * kStripH;
constexpr int kDeadFrames30 = 30, kDeadFrames60 = 60;  // one second of frames after a trigger

}  // namespace

StripTrigger::Outcome StripTrigger::frame(const image::Frame& f, float sensitivity, bool fps60) {
    if (!image::frameProblem(f, image::Frame::kWidth, image::Frame::kHeight).empty()) return Outcome::skipped;
    Histograms y, uv;
    float e = 1;
    for (int d = 0; d < 4; ++d) {
        for (int c = 0; c < 2; ++c) {
            const int k = 2 * d + c;
            const int x = kBandX + kStripW * c;
            kit::countFolded(f.luma() + static_cast<ptrdiff_t>(kBandY + kStripH * d) * f.lumaRowBytes() + x, kStripW,
                             kStripH, f.lumaRowBytes(), y[k]);
            kit::countFolded(f.chroma() + static_cast<ptrdiff_t>(kBandY / 2 + kChromaStripH * d) * f.chromaRowBytes() +
                                 x,
                             kStripW, kChromaStripH, f.chromaRowBytes(), uv[k]);
            e = std::min(e, kit::blockSimilarity(y[k], referenceY_[k], uv[k], referenceUV_[k], kit::kFoldedBins,
                                                 kStripLumaValues));
        }
    }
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
    if (e < sensitivity && n >= (fps60 ? kDeadFrames60 : kDeadFrames30)) {
        framesSinceTrigger_ = 0;
        return Outcome::triggered;
    }
    return Outcome::still;
}

}  // namespace meters
