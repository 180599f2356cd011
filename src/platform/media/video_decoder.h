#pragma once
// Decodes the first video track of a movie frame by frame, in presentation order, and converts
// the frames for the caller. Shared by the reader and the frame player; internal to this folder.
#include <memory>
#include <optional>
#include <string>

#include "platform/image/bgra_image.h"
#include "platform/image/frame.h"
#include "platform/media/av_support.h"

namespace media {

class VideoDecoder {
public:
    enum class Result { frame, end, failed };

    // threads: decoder threads, 0 = as FFmpeg chooses (see av::openDecoder).
    static std::unique_ptr<VideoDecoder> open(const std::string& path, std::string& error, int threads = 1);

    // Decodes the next frame into `out` (its time via ticks(out)). Packets the decoder rejects as
    // damaged are skipped; `failed` sets `error`. Data that stops well before the time the track
    // says it lasts (a file cut short) ends with `failed`, saying so and where.
    Result next(AVFrame* out, std::string& error);
    // Moves to the key frame at or before `ticks` (the first one for an earlier time); decoding
    // then starts there.
    bool seek(int64_t ticks, std::string& error);

    int64_t ticks(const AVFrame* frame) const;  // presentation time in stream ticks
    double seconds(int64_t ticks) const;
    int64_t toTicks(double seconds) const;
    int64_t firstTicks() const;  // the track's start time in ticks (0 when the file states none)

    bool toBgra(const AVFrame* frame, image::BgraImage& out, std::string& error);

    const AVStream* stream() const { return stream_; }
    AVFormatContext* format() const { return format_.get(); }
    int width() const { return codec_->width; }
    int height() const { return codec_->height; }
    double frameRate() const;
    double duration() const;
    // Words for a movie whose frames stop at `lastTicks`, well before the length it states; empty
    // when they reach it or it states none.
    std::string endsEarly(int64_t lastTicks) const;

private:
    VideoDecoder() = default;
    Result endOfData(std::string& error) const;
    av::FormatPtr format_;
    AVStream* stream_ = nullptr;
    av::CodecPtr codec_;
    av::PacketPtr packet_;
    av::Scaler scaler_;
    bool flushed_ = false;  // the end of the file was handed to the decoder
    int64_t lastTicks_ = AV_NOPTS_VALUE;
};

}  // namespace media
