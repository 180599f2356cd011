#pragma once
// Shared FFmpeg plumbing of the media classes: owning handles, error texts, opening a movie and
// decoding its first video track. Internal to this folder.
#include <cstdint>
#include <memory>
#include <string>

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavformat/avformat.h>
#include <libswscale/swscale.h>
}

#include "platform/media/picture_buffers.h"

namespace media::av {

struct FormatCloser { void operator()(AVFormatContext* f) const { avformat_close_input(&f); } };
// A movie being written: its file is closed, then the context freed.
struct OutputCloser {
    void operator()(AVFormatContext* f) const {
        if (f->pb) avio_closep(&f->pb);
        avformat_free_context(f);
    }
};
struct CodecCloser { void operator()(AVCodecContext* c) const { freeCodecContext(c); } };
struct FrameFreer { void operator()(AVFrame* f) const { av_frame_free(&f); } };
struct PacketFreer { void operator()(AVPacket* p) const { av_packet_free(&p); } };
struct SwsFreer { void operator()(SwsContext* s) const { sws_freeContext(s); } };
using FormatPtr = std::unique_ptr<AVFormatContext, FormatCloser>;
using OutputPtr = std::unique_ptr<AVFormatContext, OutputCloser>;
using CodecPtr = std::unique_ptr<AVCodecContext, CodecCloser>;
using FramePtr = std::unique_ptr<AVFrame, FrameFreer>;
using PacketPtr = std::unique_ptr<AVPacket, PacketFreer>;
using SwsPtr = std::unique_ptr<SwsContext, SwsFreer>;

std::string errorText(int code);
void quietLogs();  // FFmpeg's own console chatter down to real errors, once per process

// Opens a movie file and reads its stream information, which decodes the first frames; with
// `headerOnly` only what the container's header says is read (see readStreamInfo). A missing,
// empty or unreadable file gives nullptr and a text that says which.
FormatPtr openMovie(const std::string& path, std::string& error, bool headerOnly = false);
bool readStreamInfo(AVFormatContext* format, const std::string& path, std::string& error);

// Index of the first video stream that is not an attached cover picture, or -1.
int firstVideoStream(const AVFormatContext* format);
int videoStreamCount(const AVFormatContext* format);

double frameRateOf(const AVStream* stream);  // average rate, else base rate, else 0
double durationOf(const AVFormatContext* format, const AVStream* stream);  // seconds

// A decoder for one stream: single-threaded by default; `threads` 0 lets FFmpeg choose.
CodecPtr openDecoder(const AVStream* stream, std::string& error, int threads = 1);

// The presentation time of a decoded frame in stream ticks (best-effort), or AV_NOPTS_VALUE.
int64_t frameTicks(const AVFrame* frame);

struct RangeMap;

// Converts decoded frames to BGRA or NV12 with the right source range and matrix.
class Scaler {
public:
    // `dst` must be AV_PIX_FMT_BGRA or AV_PIX_FMT_NV12; `dstFullRange` matters for NV12 only. An NV12
    // chroma plane has half the rows and pairs, rounded up, for the picture's odd size too.
    bool convert(const AVFrame* src, AVPixelFormat dst, bool dstFullRange, uint8_t* const planes[2],
                 const int strides[2], std::string& error);

private:
    static void remapRange(int width, int height, bool toFull, uint8_t* const planes[2], const int strides[2]);
    static void planarToNv12(const AVFrame* src, const RangeMap* map, uint8_t* const planes[2],
                             const int strides[2]);
    SwsPtr ctx_;
    int srcW_ = 0, srcH_ = 0, srcFmt_ = -1, dstFmt_ = -1, srcFull_ = -1, dstFull_ = -1, matrix_ = -1;
};

}  // namespace media::av
