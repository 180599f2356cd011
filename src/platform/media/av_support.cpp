/*
 * Opens movies, picks the video stream, sets up its decoder and converts decoded frames to BGRA or
 * NV12. Failures come back as a null handle or false with a text in error, and the owning handles
 * release whatever was built so far. Scaler has two paths: planar 4:2:0 to NV12 is done by hand in
 * one pass, and everything else goes through a cached swscale context, followed by a range pass
 * where needed. Since that cache is state without a lock, one Scaler must not be used by two
 * threads at once.
 */
#include "platform/media/av_support.h"

#include "platform/image/frame.h"
#include "platform/media/range_map.h"

#include <algorithm>
#include <cstring>
#include <filesystem>
#include <mutex>
#include <system_error>

extern "C" {
#include <libavutil/pixdesc.h>
}

namespace media::av {

std::string errorText(int code) {
    char text[AV_ERROR_MAX_STRING_SIZE] = {};
    av_strerror(code, text, sizeof text);
    return text;
}

void quietLogs() {
    static std::once_flag once;
    // The log level is global to the process, so setting it once is enough, from whichever thread
    // comes first.
    std::call_once(once, [] { av_log_set_level(AV_LOG_FATAL); });
}

FormatPtr openMovie(const std::string& path, std::string& error, bool headerOnly) {
    quietLogs();
    namespace fs = std::filesystem;
    std::error_code ec;
    const auto status = fs::status(path, ec);
    if (!fs::exists(status)) {
        error = "the movie file \"" + path + "\" does not exist";
        return nullptr;
    }
    if (!fs::is_regular_file(status)) {
        error = "\"" + path + "\" is not a file";
        return nullptr;
    }
    // If the size cannot be read, file_size returns the largest value rather than 0, so the file
    // is not called empty and the open below reports the problem.
    if (fs::file_size(path, ec) == 0) {
        error = "the movie file \"" + path + "\" is empty";
        return nullptr;
    }
    // Always the local file itself: a name that looks like a URL stays a name, and a playlist
    // inside the file cannot make the demuxer open anything but local files.
    AVDictionary* options = nullptr;
    av_dict_set(&options, "protocol_whitelist", "file", 0);
    AVFormatContext* raw = nullptr;
    const int rc = avformat_open_input(&raw, ("file:" + path).c_str(), nullptr, &options);
    // avformat_open_input leaves the options it did not use in the dictionary, so it is freed on
    // success and failure alike.
    av_dict_free(&options);
    // A failed open leaves raw null, so there is nothing to close here.
    if (rc < 0) {
        error = "\"" + path + "\" is not a readable movie (" + errorText(rc) + ")";
        return nullptr;
    }
    // Owned from here on, so a failure in readStreamInfo closes the file on return.
    FormatPtr format(raw);
    if (!headerOnly && !readStreamInfo(format.get(), path, error)) return nullptr;
    return format;
}

bool readStreamInfo(AVFormatContext* format, const std::string& path, std::string& error) {
    if (const int r = avformat_find_stream_info(format, nullptr); r < 0) {
        error = "cannot read the streams of \"" + path + "\" (" + errorText(r) + ")";
        return false;
    }
    return true;
}

// FFmpeg lists cover art as a video stream as well; without the disposition test it could be taken
// for the movie.
static bool isVideo(const AVStream* s) {
    return s->codecpar->codec_type == AVMEDIA_TYPE_VIDEO && !(s->disposition & AV_DISPOSITION_ATTACHED_PIC);
}

int firstVideoStream(const AVFormatContext* format) {
    for (unsigned i = 0; i < format->nb_streams; ++i)
        if (isVideo(format->streams[i])) return static_cast<int>(i);
    return -1;
}

int videoStreamCount(const AVFormatContext* format) {
    int n = 0;
    for (unsigned i = 0; i < format->nb_streams; ++i) n += isVideo(format->streams[i]) ? 1 : 0;
    return n;
}

// Both parts must be positive, which rules out the 0/0 or 0/1 of an unknown rate and a division by
// zero. 30000/1001 gives about 29.97.
double frameRateOf(const AVStream* s) {
    if (s->avg_frame_rate.num > 0 && s->avg_frame_rate.den > 0) return av_q2d(s->avg_frame_rate);
    if (s->r_frame_rate.num > 0 && s->r_frame_rate.den > 0) return av_q2d(s->r_frame_rate);
    return 0;
}

// The stream's duration is in its own time base: 900000 ticks of 1/90000 s are 10 s. The
// container's, used when the stream has none or s is null, is in units of 1/AV_TIME_BASE s. 0
// means unknown.
double durationOf(const AVFormatContext* format, const AVStream* s) {
    if (s && s->duration != AV_NOPTS_VALUE && s->duration > 0) return s->duration * av_q2d(s->time_base);
    if (format->duration != AV_NOPTS_VALUE && format->duration > 0) return double(format->duration) / AV_TIME_BASE;
    return 0;
}

CodecPtr openDecoder(const AVStream* stream, std::string& error, int threads) {
    const AVCodec* codec = avcodec_find_decoder(stream->codecpar->codec_id);
    if (!codec) {
        error = std::string("no decoder for the movie's video format (") + avcodec_get_name(stream->codecpar->codec_id) + ")";
        return nullptr;
    }
    CodecPtr ctx(avcodec_alloc_context3(codec));
    if (!ctx) {
        error = "out of memory";
        return nullptr;
    }
    if (const int r = avcodec_parameters_to_context(ctx.get(), stream->codecpar); r < 0) {
        error = "cannot set up the decoder (" + errorText(r) + ")";
        return nullptr;
    }
    // Tells the decoder the unit of the packets' timestamps, which the copied codec parameters do
    // not carry.
    ctx->pkt_timebase = stream->time_base;
    // A negative count becomes 0, which leaves the choice to FFmpeg.
    ctx->thread_count = std::max(0, threads);
    usePictureBuffers(ctx.get());
    if (const int r = avcodec_open2(ctx.get(), codec, nullptr); r < 0) {
        error = "cannot open the decoder (" + errorText(r) + ")";
        return nullptr;
    }
    return ctx;
}

// Callers must still test for AV_NOPTS_VALUE, as pts can be unset too.
int64_t frameTicks(const AVFrame* frame) {
    return frame->best_effort_timestamp != AV_NOPTS_VALUE ? frame->best_effort_timestamp : frame->pts;
}

namespace {
// The "J" formats are the plain ones in full range; swscale wants the plain format and the range.
AVPixelFormat plainFormat(AVPixelFormat f, bool& full) {
    // full is only ever raised here, so for other formats the range the caller read from the frame
    // stands.
    switch (f) {
        case AV_PIX_FMT_YUVJ420P: full = true; return AV_PIX_FMT_YUV420P;
        case AV_PIX_FMT_YUVJ422P: full = true; return AV_PIX_FMT_YUV422P;
        case AV_PIX_FMT_YUVJ444P: full = true; return AV_PIX_FMT_YUV444P;
        case AV_PIX_FMT_YUVJ440P: full = true; return AV_PIX_FMT_YUV440P;
        default: return f;
    }
}
}  // namespace

bool Scaler::convert(const AVFrame* src, AVPixelFormat dst, bool dstFullRange, uint8_t* const planes[2],
                     const int strides[2], std::string& error) {
    bool srcFull = src->color_range == AVCOL_RANGE_JPEG;
    const AVPixelFormat srcFmt = plainFormat(static_cast<AVPixelFormat>(src->format), srcFull);
    // Between two YUV formats swscale copies the samples without changing their range, so a
    // range change is done here afterwards.
    const AVPixFmtDescriptor* desc = av_pix_fmt_desc_get(srcFmt);
    // Fewer than three components means grey or grey with alpha, which is not treated as YUV here.
    const bool srcYuv = desc && !(desc->flags & AV_PIX_FMT_FLAG_RGB) && desc->nb_components >= 3;
    // BGRA is always written in full range, whatever the caller passes in dstFullRange.
    const bool wantFull = dst == AV_PIX_FMT_BGRA ? true : dstFullRange;
    const bool remap = dst == AV_PIX_FMT_NV12 && srcYuv && srcFull != wantFull;
    // When a remap follows, swscale is told that both sides have the source's range. For a
    // video-range 4:2:2 frame wanted as full-range NV12, srcFull and dstFull are both false, and
    // remapRange then stretches the samples. Telling swscale the wanted range as well could apply
    // the change twice.
    const bool dstFull = remap ? srcFull : wantFull;
    if (dst == AV_PIX_FMT_NV12) {
        // What decoders mostly give: the samples only move (and change range), in one pass rather
        // than a swscale copy followed by a table pass over the whole picture.
        if (srcFmt == AV_PIX_FMT_YUV420P && src->width > 0 && src->height > 0) {
            // The map depends only on the target range, so it is passed on only if the source's
            // range differs; otherwise samples are copied as they are.
            const RangeMap map = RangeMap::make(wantFull);
            planarToNv12(src, remap ? &map : nullptr, planes, strides);
            return true;
        }
    }
    // Any colour space other than BT.709, an unspecified one included, is treated as BT.601.
    const int matrix = src->colorspace == AVCOL_SPC_BT709 ? SWS_CS_ITU709 : SWS_CS_ITU601;
    // The context is kept from frame to frame and rebuilt when any of these values changes. The
    // fields start at -1, and a failed rebuild leaves ctx_ null, so the next call tries again.
    if (!ctx_ || srcW_ != src->width || srcH_ != src->height || srcFmt_ != srcFmt || dstFmt_ != dst ||
        srcFull_ != int(srcFull) || dstFull_ != int(dstFull) || matrix_ != matrix) {
        ctx_.reset(sws_getContext(src->width, src->height, srcFmt, src->width, src->height, dst,
                                  SWS_BILINEAR | SWS_ACCURATE_RND, nullptr, nullptr, nullptr));
        if (!ctx_) {
            const char* name = av_get_pix_fmt_name(srcFmt);
            error = std::string("cannot convert pictures of format ") + (name ? name : "unknown");
            return false;
        }
        const int* coefficients = sws_getCoefficients(matrix);
        // The last three values are brightness 0 and contrast and saturation 1.0 in 16.16 fixed
        // point, so they leave the picture unchanged.
        sws_setColorspaceDetails(ctx_.get(), coefficients, srcFull, coefficients, dstFull, 0, 1 << 16, 1 << 16);
        srcW_ = src->width;
        srcH_ = src->height;
        srcFmt_ = srcFmt;
        dstFmt_ = dst;
        srcFull_ = srcFull;
        dstFull_ = dstFull;
        matrix_ = matrix;
    }
    // swscale takes arrays of four planes. Both entries of planes and strides are read even for
    // BGRA, which has one plane, so callers must fill both.
    uint8_t* dstPlanes[4] = {planes[0], planes[1], nullptr, nullptr};
    int dstStrides[4] = {strides[0], strides[1], 0, 0};
    const int rows = sws_scale(ctx_.get(), src->data, src->linesize, 0, src->height, dstPlanes, dstStrides);
    if (rows != src->height) {
        error = "picture conversion failed";
        return false;
    }
    if (remap) remapRange(src->width, src->height, wantFull, planes, strides);
    return true;
}

// Works in place, with each row as both input and output, and touches only the samples, not the
// padding.
void Scaler::remapRange(int width, int height, bool toFull, uint8_t* const planes[2], const int strides[2]) {
    const RangeMap map = RangeMap::make(toFull);
    for (int y = 0; y < height; ++y) {
        uint8_t* row = planes[0] + size_t(strides[0]) * y;
        mapSamples(row, row, width, map.lumaScale, map.lumaOffset);
    }
    for (int y = 0; y < image::Frame::chromaSamples(height); ++y) {
        uint8_t* row = planes[1] + size_t(strides[1]) * y;
        // Cb and Cr share a scale and offset, so a row is mapped as one run of bytes: a width of 5
        // has 3 pairs, or 6 samples.
        mapSamples(row, row, 2 * image::Frame::chromaSamples(width), map.chromaScale, map.chromaOffset);
    }
}

void Scaler::planarToNv12(const AVFrame* src, const RangeMap* map, uint8_t* const planes[2],
                          const int strides[2]) {
    const int w = src->width, h = src->height;
    for (int y = 0; y < h; ++y) {
        // The offset is signed because FFmpeg allows a negative linesize for pictures stored
        // bottom-up. The output strides are converted to size_t and must not be negative.
        const uint8_t* in = src->data[0] + ptrdiff_t(src->linesize[0]) * y;
        uint8_t* out = planes[0] + size_t(strides[0]) * y;
        if (map) {
            mapSamples(in, out, w, map->lumaScale, map->lumaOffset);
        } else {
            std::memcpy(out, in, size_t(w));
        }
    }
    // 4:2:0 planes of an odd size are rounded up: the last column and row have chroma of their own.
    for (int y = 0; y < image::Frame::chromaSamples(h); ++y) {
        const uint8_t* u = src->data[1] + ptrdiff_t(src->linesize[1]) * y;
        const uint8_t* v = src->data[2] + ptrdiff_t(src->linesize[2]) * y;
        uint8_t* out = planes[1] + size_t(strides[1]) * y;
        // Takes one row each of Cb and Cr and writes the pairs; the map is handed on even when
        // null, which stands for no range change.
        interleaveChroma(map, u, v, out, image::Frame::chromaSamples(w));
    }
}

}  // namespace media::av
