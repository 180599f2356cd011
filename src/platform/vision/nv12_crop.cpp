#include "platform/vision/nv12_crop.h"

#include <algorithm>
#include <opencv2/core/hal/hal.hpp>
#include <opencv2/core/hal/intrin.hpp>
#include <opencv2/imgproc.hpp>
#include <vector>

#include "platform/image/convert.h"

namespace vision {

namespace {

// Camera frames are full range. The factors are the frame converter's, with 14 fraction bits so
// that they fit 16-bit lanes; the values agree with image::toBgra to within one. In full range the
// luma factor is one and black is 0, so each channel is Y plus a rounded term of the chroma pair.
constexpr int kBits = 14;
const image::RgbFactors kFull = image::rgbFactors(image::YuvRange::full, kBits);

uint8_t clamp8(int v) { return static_cast<uint8_t>(std::clamp(v, 0, 255)); }

int term(int forCb, int cb, int forCr, int cr) {
    return (forCb * (cb - 128) + forCr * (cr - 128) + (1 << (kBits - 1))) >> kBits;
}

void rgbPixel(int luma, int cb, int cr, uint8_t* const planes[3], int i) {
    planes[0][i] = clamp8(luma + term(0, cb, kFull.rCr, cr));
    planes[1][i] = clamp8(luma + term(-kFull.gCb, cb, -kFull.gCr, cr));
    planes[2][i] = clamp8(luma + term(kFull.bCb, cb, 0, cr));
}

#if CV_SIMD128
// Two 16-bit factors side by side, for a dot product with Cb,Cr pairs.
cv::v_int16x8 pairFactors(int forCb, int forCr) {
    const uint32_t both = (static_cast<uint32_t>(forCr) << 16) | (static_cast<uint32_t>(forCb) & 0xFFFF);
    return cv::v_reinterpret_as_s16(cv::v_setall_u32(both));
}
#endif

// Pixels x0 .. x0 + count - 1 of a row into planes of R, G and B; pixel x takes the chroma pair
// x / 2. The crop runs for every frame, so 16 pixels at a time where the processor allows.
void rgbPlanes(const uint8_t* luma, const uint8_t* chroma, int x0, int count, uint8_t* const planes[3]) {
    int x = x0;
    const int end = x0 + count;
    if (x % 2 != 0 && x < end) {  // the second pixel of a pair first: the rest starts on a pair
        rgbPixel(luma[x], chroma[x - 1], chroma[x], planes, 0);
        ++x;
    }
#if CV_SIMD128
    using namespace cv;
    const v_int16x8 factors[3] = {pairFactors(0, kFull.rCr), pairFactors(-kFull.gCb, -kFull.gCr),
                                  pairFactors(kFull.bCb, 0)};
    const v_int16x8 half = v_setall_s16(128);
    const v_int32x4 rounding = v_setall_s32(1 << (kBits - 1));
    for (; x + 16 <= end; x += 16) {
        v_uint16x8 yLow, yHigh, cLow, cHigh;
        v_expand(v_load(luma + x), yLow, yHigh);
        v_expand(v_load(chroma + x), cLow, cHigh);  // the 8 pairs of these 16 pixels
        const v_int16x8 pairs0 = v_reinterpret_as_s16(cLow) - half, pairs1 = v_reinterpret_as_s16(cHigh) - half;
        for (int k = 0; k < 3; ++k) {
            const v_int16x8 terms = v_pack((v_dotprod(pairs0, factors[k]) + rounding) >> kBits,
                                           (v_dotprod(pairs1, factors[k]) + rounding) >> kBits);
            v_int16x8 low, high;  // each pair's term for both of its pixels
            v_zip(terms, terms, low, high);
            v_store(planes[k] + (x - x0),
                    v_pack_u(v_reinterpret_as_s16(yLow) + low, v_reinterpret_as_s16(yHigh) + high));
        }
    }
#endif
    for (; x < end; ++x) rgbPixel(luma[x], chroma[x & ~1], chroma[x | 1], planes, x - x0);
}

}  // namespace

std::string checkCrop(const image::Frame& frame, const PixelRect& crop) {
    if (!frame.hasPixels()) return "the frame has no pixels";
    if (crop.width <= 0 || crop.height <= 0) return "the crop is empty";
    if (crop.x < 0 || crop.y < 0 || crop.x > frame.width() - crop.width || crop.y > frame.height() - crop.height)
        return "the crop lies outside the frame";
    return {};
}

cv::Mat cropToGrey(const image::Frame& frame, const PixelRect& crop) {
    const cv::Mat luma(frame.height(), frame.width(), CV_8UC1, const_cast<uint8_t*>(frame.luma()),
                       static_cast<size_t>(frame.lumaRowBytes()));
    return luma(cv::Rect(crop.x, crop.y, crop.width, crop.height));
}

cv::Mat cropToRgb(const image::Frame& frame, const PixelRect& crop) {
    cv::Mat rgb(crop.height, crop.width, CV_8UC3);
    // Each row goes through planes, then OpenCV interleaves them with the processor's best
    // instructions: faster than storing three channels interleaved here.
    std::vector<uint8_t> row(static_cast<size_t>(crop.width) * 3);
    uint8_t* const planes[3] = {row.data(), row.data() + crop.width, row.data() + 2 * static_cast<size_t>(crop.width)};
    const uint8_t* sources[3] = {planes[0], planes[1], planes[2]};
    for (int j = 0; j < crop.height; ++j) {
        const int y = crop.y + j;
        rgbPlanes(frame.luma() + static_cast<size_t>(frame.lumaRowBytes()) * y,
                  frame.chroma() + static_cast<size_t>(frame.chromaRowBytes()) * (y / 2), crop.x, crop.width, planes);
        cv::hal::merge8u(sources, rgb.ptr(j), crop.width, 3);
    }
    return rgb;
}

image::FramePtr frameFromBgr(const cv::Mat& bgr, double time, int rowPadding) {
    if (bgr.empty() || bgr.type() != CV_8UC3 || rowPadding < 0) return nullptr;
    auto picture = image::BgraImage::make(bgr.cols, bgr.rows, time);
    if (!picture) return nullptr;
    cv::Mat bgra(bgr.rows, bgr.cols, CV_8UC4, picture->pixels.data(), static_cast<size_t>(picture->rowBytes));
    cv::cvtColor(bgr, bgra, cv::COLOR_BGR2BGRA);
    const image::FramePtr tight = image::toNv12(*picture, image::YuvRange::full);  // even sizes only
    if (!tight || rowPadding == 0) return tight;
    const int w = tight->width(), h = tight->height(), row = w + rowPadding;
    std::vector<uint8_t> luma(size_t(row) * h), chroma(size_t(row) * (h / 2));
    for (int r = 0; r < h; ++r)
        std::copy_n(tight->luma() + size_t(r) * tight->lumaRowBytes(), w, luma.begin() + ptrdiff_t(r) * row);
    for (int r = 0; r < h / 2; ++r)
        std::copy_n(tight->chroma() + size_t(r) * tight->chromaRowBytes(), w, chroma.begin() + ptrdiff_t(r) * row);
    return image::Frame::nv12(w, h, std::move(luma), row, std::move(chroma), row, time);
}

NormalizedRect normalizeBox(double left, double top, double right, double bottom, double width, double height) {
    left = std::clamp(left / width, 0.0, 1.0);
    right = std::clamp(right / width, 0.0, 1.0);
    top = std::clamp(top / height, 0.0, 1.0);
    bottom = std::clamp(bottom / height, 0.0, 1.0);
    return {left, 1.0 - bottom, std::max(0.0, right - left), std::max(0.0, bottom - top)};
}

}  // namespace vision
