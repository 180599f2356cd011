#pragma once
// A movie frame as the decoder gave it, and its conversion to NV12, kept apart so that the
// conversion can run on another thread while the decoder goes on with the next frames.
#include <memory>
#include <string>

#include "platform/image/frame.h"
#include "platform/image/plane_pool.h"

struct AVFrame;

namespace media {

namespace av {
class Scaler;
}

class DecodedFrame {
public:
    // Takes the frame. `time`: seconds on the movie's timeline; `fullRange`: the range its NV12 is
    // wanted in.
    DecodedFrame(AVFrame* frame, double time, bool fullRange);
    ~DecodedFrame();
    DecodedFrame(const DecodedFrame&) = delete;
    DecodedFrame& operator=(const DecodedFrame&) = delete;

    const AVFrame* frame() const { return frame_; }
    double time() const { return time_; }
    bool fullRange() const { return fullRange_; }

private:
    AVFrame* frame_;
    double time_;
    bool fullRange_;
};

// Converts decoded frames to NV12 frames with the decoded frame's time. Its planes come from a
// small pool. One thread at a time.
class Nv12Converter {
public:
    Nv12Converter();
    ~Nv12Converter();
    Nv12Converter(const Nv12Converter&) = delete;
    Nv12Converter& operator=(const Nv12Converter&) = delete;

    // nullptr with `error` set when the picture cannot be held or converted.
    image::FramePtr convert(const DecodedFrame& decoded, std::string& error);
    image::FramePtr convert(const AVFrame* frame, double time, bool fullRange, std::string& error);

private:
    std::unique_ptr<av::Scaler> scaler_;
    image::PlanePool planes_{8};  // a few frames' luma and chroma planes
};

}  // namespace media
