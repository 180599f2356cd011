#include "platform/vision/nv12_crop.h"

#include <algorithm>
#include <opencv2/imgproc.hpp>

namespace vision {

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
    // Chroma comes in 2 x 2 blocks: convert the block-aligned area around the crop, then cut.
    const int x0 = crop.x & ~1, y0 = crop.y & ~1;
    const int x1 = std::min(frame.width(), (crop.x + crop.width + 1) & ~1);
    const int y1 = std::min(frame.height(), (crop.y + crop.height + 1) & ~1);
    const cv::Mat luma(frame.height(), frame.width(), CV_8UC1, const_cast<uint8_t*>(frame.luma()),
                       static_cast<size_t>(frame.lumaRowBytes()));
    const cv::Mat chroma(frame.height() / 2, frame.width() / 2, CV_8UC2, const_cast<uint8_t*>(frame.chroma()),
                         static_cast<size_t>(frame.chromaRowBytes()));
    cv::Mat rgb;
    cv::cvtColorTwoPlane(luma(cv::Rect(x0, y0, x1 - x0, y1 - y0)),
                         chroma(cv::Rect(x0 / 2, y0 / 2, (x1 - x0) / 2, (y1 - y0) / 2)), rgb,
                         cv::COLOR_YUV2RGB_NV12);
    return rgb(cv::Rect(crop.x - x0, crop.y - y0, crop.width, crop.height));
}

image::FramePtr frameFromBgr(const cv::Mat& bgr, double time, int rowPadding) {
    if (bgr.empty() || bgr.type() != CV_8UC3 || bgr.cols % 2 || bgr.rows % 2 || rowPadding < 0) return nullptr;
    cv::Mat i420;  // Y plane, then the U plane, then the V plane, each chroma plane at half size
    cv::cvtColor(bgr, i420, cv::COLOR_BGR2YUV_I420);
    const int w = bgr.cols, h = bgr.rows, row = w + rowPadding;
    std::vector<uint8_t> luma(size_t(row) * h), chroma(size_t(row) * (h / 2));
    const uint8_t* y = i420.ptr<uint8_t>();
    const uint8_t* u = y + size_t(w) * h;
    const uint8_t* v = u + size_t(w / 2) * (h / 2);
    for (int r = 0; r < h; ++r) std::copy(y + size_t(r) * w, y + size_t(r + 1) * w, luma.begin() + ptrdiff_t(r) * row);
    for (int r = 0; r < h / 2; ++r)
        for (int c = 0; c < w / 2; ++c) {
            chroma[size_t(r) * row + 2 * size_t(c)] = u[size_t(r) * (w / 2) + c];
            chroma[size_t(r) * row + 2 * size_t(c) + 1] = v[size_t(r) * (w / 2) + c];
        }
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
