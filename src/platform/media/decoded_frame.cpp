/*
 * Owns single decoded pictures and turns them into NV12 frames. The converter unpacks a picture
 * with its time and range, takes two pooled planes of the right size, has the scaler fill them and
 * wraps them into a frame that keeps the time.
 */
#include "platform/media/decoded_frame.h"

#include "platform/media/av_support.h"

namespace media {

DecodedFrame::DecodedFrame(AVFrame* frame, double time, bool fullRange)
    : frame_(frame), time_(time), fullRange_(fullRange) {}

DecodedFrame::~DecodedFrame() { av_frame_free(&frame_); }

Nv12Converter::Nv12Converter() : scaler_(std::make_unique<av::Scaler>()) {}
Nv12Converter::~Nv12Converter() = default;

image::FramePtr Nv12Converter::convert(const DecodedFrame& decoded, std::string& error) {
    return convert(decoded.frame(), decoded.time(), decoded.fullRange(), error);
}

image::FramePtr Nv12Converter::convert(const AVFrame* frame, double time, bool fullRange, std::string& error) {
    const int w = frame->width, h = frame->height;
    if (w <= 0 || h <= 0) {
        error = "the movie's picture size " + std::to_string(w) + " x " + std::to_string(h) +
                " cannot be held as NV12";
        return nullptr;
    }
    // A multiple of 64, so also room for the last chroma pair of an odd width.
    const int stride = (w + 63) & ~63;
    // A width of 1921 gives a stride of 1984. Chroma uses the same stride because its rows hold
    // interleaved pairs, one for two pixels across.
    auto luma = planes_.take(size_t(stride) * h), chroma = planes_.take(size_t(stride) * image::Frame::chromaSamples(h));
    uint8_t* planes[2] = {luma->data(), chroma->data()};
    const int strides[2] = {stride, stride};
    if (!scaler_->convert(frame, AV_PIX_FMT_NV12, fullRange, planes, strides, error)) return nullptr;
    return image::Frame::nv12(w, h, std::move(luma), stride, std::move(chroma), stride, time);
}

}  // namespace media
