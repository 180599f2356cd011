/*
 * Builds the immutable frames. Both nv12 overloads end in the one taking shared planes, which
 * checks the sizes before anything is stored, so a frame with pixels always has planes covering
 * its rows. withoutPixels leaves the size at zero, which is what hasPixels tests.
 */
#include "platform/image/frame.h"

namespace image {

FramePtr Frame::nv12(int width, int height, std::vector<uint8_t> luma, int lumaRowBytes,
                     std::vector<uint8_t> chroma, int chromaRowBytes, double time, FrameMetadata metadata) {
    return nv12(width, height, std::make_shared<const std::vector<uint8_t>>(std::move(luma)), lumaRowBytes,
                std::make_shared<const std::vector<uint8_t>>(std::move(chroma)), chromaRowBytes, time, metadata);
}

FramePtr Frame::nv12(int width, int height, Plane luma, int lumaRowBytes, Plane chroma, int chromaRowBytes,
                     double time, FrameMetadata metadata) {
    if (width <= 0 || height <= 0 || !luma || !chroma) return nullptr;
    const int chromaWidth = chromaSamples(width), chromaHeight = chromaSamples(height);
    // Widened to 64 bits because doubling the pair count of a huge odd width could overflow an
    // int. A width of 1281 has 641 pairs and needs 1282 bytes.
    if (lumaRowBytes < width || chromaRowBytes < 2 * static_cast<int64_t>(chromaWidth)) return nullptr;
    // The last row must be present at its full row length too, padding included.
    if (luma->size() < static_cast<size_t>(lumaRowBytes) * height) return nullptr;
    if (chroma->size() < static_cast<size_t>(chromaRowBytes) * chromaHeight) return nullptr;
    auto f = std::shared_ptr<Frame>(new Frame);
    f->width_ = width;
    f->height_ = height;
    f->luma_ = std::move(luma);
    f->lumaRowBytes_ = lumaRowBytes;
    f->chroma_ = std::move(chroma);
    f->chromaRowBytes_ = chromaRowBytes;
    f->time_ = time;
    f->metadata_ = metadata;
    return f;
}

FramePtr Frame::withoutPixels(double time, FrameMetadata metadata) {
    auto f = std::shared_ptr<Frame>(new Frame);
    f->time_ = time;
    f->metadata_ = metadata;
    return f;
}

FramePtr Frame::retimed(const Frame& frame, double time, FrameMetadata metadata) {
    // The copy duplicates only the plane pointers, so both frames keep the same pixels alive.
    auto f = std::shared_ptr<Frame>(new Frame(frame));
    f->time_ = time;
    f->metadata_ = metadata;
    return f;
}

}  // namespace image
