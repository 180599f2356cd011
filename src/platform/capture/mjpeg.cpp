#include "platform/capture/mjpeg.h"

#include <vector>

#include "platform/image/codec.h"
#include "platform/image/convert.h"

namespace capture {

image::FramePtr mjpegToNv12(const uint8_t* data, size_t size, double time, image::FrameMetadata metadata,
                            std::string* error) {
    auto picture = image::decodeJpeg(image::Bytes(data, data + size), error);
    if (!picture) return nullptr;
    picture->time = time;
    const auto frame = image::toNv12(*picture, image::YuvRange::full, error);
    if (!frame) return nullptr;
    // The converter knows nothing of exposure: the frame is made again with the camera's settings.
    const size_t lumaBytes = static_cast<size_t>(frame->lumaRowBytes()) * frame->height();
    const size_t chromaBytes = static_cast<size_t>(frame->chromaRowBytes()) * (frame->height() / 2);
    return image::Frame::nv12(frame->width(), frame->height(),
                              std::vector<uint8_t>(frame->luma(), frame->luma() + lumaBytes), frame->lumaRowBytes(),
                              std::vector<uint8_t>(frame->chroma(), frame->chroma() + chromaBytes),
                              frame->chromaRowBytes(), time, metadata);
}

}  // namespace capture
