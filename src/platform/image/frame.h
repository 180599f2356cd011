#pragma once
// A camera frame: immutable, shared, NV12 (a luma plane and an interleaved Cb/Cr plane at half
// resolution, rounded up: of an odd size the last column and row have chroma of their own), each
// plane with its own row length in bytes. Holding the pointer keeps the pixels.
#include <cstddef>
#include <cstdint>
#include <memory>
#include <optional>
#include <vector>

namespace image {

struct FrameMetadata {
    std::optional<double> exposureSeconds;  // exposure time of this frame
    std::optional<double> iso;
};

class Frame;
using FramePtr = std::shared_ptr<const Frame>;

class Frame {
public:
    static constexpr int kWidth = 1280;  // the capture preset every camera delivers
    static constexpr int kHeight = 720;

    // Takes over the planes. Returns null when the sizes do not describe an NV12 picture:
    // non-positive size, row length shorter than the plane's row, or planes too short.
    static FramePtr nv12(int width, int height, std::vector<uint8_t> luma, int lumaRowBytes,
                         std::vector<uint8_t> chroma, int chromaRowBytes, double time,
                         FrameMetadata metadata = {});
    // The same with planes shared with their owner (a pool that gets them back once no frame
    // holds them); nobody may change them while a frame does.
    using Plane = std::shared_ptr<const std::vector<uint8_t>>;
    static FramePtr nv12(int width, int height, Plane luma, int lumaRowBytes, Plane chroma, int chromaRowBytes,
                         double time, FrameMetadata metadata = {});
    // A frame that arrived without a pixel buffer.
    static FramePtr withoutPixels(double time, FrameMetadata metadata = {});
    // The same pixels at another time (shared, not copied: frames never change).
    static FramePtr retimed(const Frame& frame, double time, FrameMetadata metadata);

    bool hasPixels() const { return width_ > 0; }
    int width() const { return width_; }
    int height() const { return height_; }
    const uint8_t* luma() const { return luma_ ? luma_->data() : nullptr; }
    int lumaRowBytes() const { return lumaRowBytes_; }
    const uint8_t* chroma() const { return chroma_ ? chroma_->data() : nullptr; }  // Cb,Cr pairs
    int chromaRowBytes() const { return chromaRowBytes_; }
    int chromaWidth() const { return chromaSamples(width_); }    // Cb,Cr pairs in a row
    int chromaHeight() const { return chromaSamples(height_); }  // rows of the chroma plane
    // Chroma samples across `pixels` of 4:2:0: half of them, rounded up.
    static constexpr int chromaSamples(int pixels) { return pixels / 2 + pixels % 2; }
    size_t lumaBytes() const { return luma_ ? luma_->size() : 0; }  // bytes held by each plane
    size_t chromaBytes() const { return chroma_ ? chroma_->size() : 0; }
    double time() const { return time_; }  // presentation time, seconds on the monotonic clock
    const FrameMetadata& metadata() const { return metadata_; }

    // True when this is a 1280 x 720 frame with pixels: what the detectors read.
    bool isPreset() const { return width_ == kWidth && height_ == kHeight; }

private:
    Frame() = default;
    int width_ = 0, height_ = 0;
    int lumaRowBytes_ = 0, chromaRowBytes_ = 0;
    Plane luma_, chroma_;
    double time_ = 0;
    FrameMetadata metadata_;
};

}  // namespace image
