#include "platform/media/picture_buffers.h"

#include <mutex>
#include <sys/mman.h>

extern "C" {
#include <libavutil/imgutils.h>
#include <libavutil/pixdesc.h>
}

namespace media::av {

namespace {

// What FFmpeg's own pool adds past each plane for readers that run over its end.
constexpr size_t kPlanePadding = 16 + 64 - 1;

void unmapPages(void* opaque, uint8_t* data) { munmap(data, reinterpret_cast<size_t>(opaque)); }

// Pages mapped with the picture: the kernel clears them in one call, rather than a fault a page
// and a second clearing as FFmpeg's buffers get.
AVBufferRef* mapPages(size_t size) {
    void* pages = mmap(nullptr, size, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS | MAP_POPULATE, -1, 0);
    if (pages == MAP_FAILED) return nullptr;
    AVBufferRef* buffer = av_buffer_create(static_cast<uint8_t*>(pages), size, unmapPages,
                                           reinterpret_cast<void*>(size), 0);
    if (!buffer) munmap(pages, size);
    return buffer;
}

// One pool a plane for the current picture format and size; a new size or format starts new pools
// (pictures of the old ones stay valid until released).
struct PictureBuffers {
    std::mutex mutex;
    int format = -1, width = 0, height = 0;
    AVBufferPool* pools[4] = {};
    int linesize[4] = {};

    ~PictureBuffers() { clear(); }
    void clear() {
        for (auto*& pool : pools) av_buffer_pool_uninit(&pool);
        format = -1;
    }

    // The planes' layout as FFmpeg's own pool lays them out: the decoder's aligned size, rows
    // widened until every plane's row length meets its alignment.
    int fit(AVCodecContext* ctx, const AVFrame& frame) {
        if (format == frame.format && width == frame.width && height == frame.height) return 0;
        clear();
        const auto pixels = AVPixelFormat(frame.format);
        int w = frame.width, h = frame.height;
        int align[AV_NUM_DATA_POINTERS] = {};
        avcodec_align_dimensions2(ctx, &w, &h, align);
        int lines[4] = {};
        for (bool unaligned = true; unaligned;) {
            if (const int r = av_image_fill_linesizes(lines, pixels, w); r < 0) return r;
            w += w & ~(w - 1);  // the next try doubles the width's lowest set bit
            unaligned = false;
            for (int i = 0; i < 4; ++i) unaligned |= align[i] > 0 && lines[i] % align[i] != 0;
        }
        ptrdiff_t strides[4];
        for (int i = 0; i < 4; ++i) strides[i] = lines[i];
        size_t sizes[4] = {};
        if (const int r = av_image_fill_plane_sizes(sizes, pixels, h, strides); r < 0) return r;
        for (int i = 0; i < 4; ++i) {
            linesize[i] = lines[i];
            if (sizes[i] == 0) continue;
            pools[i] = av_buffer_pool_init(sizes[i] + kPlanePadding, mapPages);
            if (!pools[i]) {
                clear();
                return AVERROR(ENOMEM);
            }
        }
        format = frame.format;
        width = frame.width;
        height = frame.height;
        return 0;
    }
};

bool servesFormat(int format) {
    const AVPixFmtDescriptor* desc = av_pix_fmt_desc_get(AVPixelFormat(format));
    return desc && !(desc->flags & (AV_PIX_FMT_FLAG_PAL | AV_PIX_FMT_FLAG_HWACCEL | AV_PIX_FMT_FLAG_BITSTREAM |
                                    AV_PIX_FMT_FLAG_RGB));
}

int getPicture(AVCodecContext* ctx, AVFrame* frame, int flags) {
    auto* buffers = static_cast<PictureBuffers*>(ctx->opaque);
    if (!buffers || ctx->codec_type != AVMEDIA_TYPE_VIDEO || ctx->hw_frames_ctx ||
        !(ctx->codec->capabilities & AV_CODEC_CAP_DR1) || !servesFormat(frame->format))
        return avcodec_default_get_buffer2(ctx, frame, flags);
    // FFmpeg calls this from one decoding thread at a time; the lock keeps that a local fact.
    std::lock_guard lock(buffers->mutex);
    if (const int r = buffers->fit(ctx, *frame); r < 0) return r;
    for (int i = 0; i < AV_NUM_DATA_POINTERS; ++i) {
        frame->data[i] = nullptr;
        frame->linesize[i] = 0;
    }
    for (int i = 0; i < 4 && buffers->pools[i]; ++i) {
        frame->buf[i] = av_buffer_pool_get(buffers->pools[i]);
        if (!frame->buf[i]) {
            av_frame_unref(frame);
            return AVERROR(ENOMEM);
        }
        frame->data[i] = frame->buf[i]->data;
        frame->linesize[i] = buffers->linesize[i];
    }
    frame->extended_data = frame->data;
    return 0;
}

}  // namespace

void usePictureBuffers(AVCodecContext* ctx) {
    ctx->opaque = new PictureBuffers;
    ctx->get_buffer2 = getPicture;
#if LIBAVCODEC_VERSION_MAJOR < 60
    // Older FFmpeg otherwise sends every request back to the thread that feeds the decoder, which
    // holds up the decoding threads; the callback is safe from any of them.
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wdeprecated-declarations"
    ctx->thread_safe_callbacks = 1;
#pragma GCC diagnostic pop
#endif
}

void freeCodecContext(AVCodecContext* ctx) {
    if (!ctx) return;
    auto* buffers = ctx->get_buffer2 == getPicture ? static_cast<PictureBuffers*>(ctx->opaque) : nullptr;
    avcodec_free_context(&ctx);  // joins the decoding threads first
    delete buffers;
}

}  // namespace media::av
