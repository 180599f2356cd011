// The decoder's pictures in our own buffers are the pictures FFmpeg's own buffers give: every
// sample of every frame, across codecs, sample formats, odd sizes and a size change mid-stream, and
// they stay readable after the decoder is gone.
#include <gtest/gtest.h>

#include <cstring>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "platform/media/av_support.h"
#include "platform/media/video_decoder.h"
#include "support/test_env.h"

extern "C" {
#include <libavutil/imgutils.h>
#include <libavutil/opt.h>
#include <libavutil/pixdesc.h>
}

namespace {

namespace av = media::av;

// One row of the parameter table below. The name also becomes the test's name in gtest, so it may
// hold letters, digits and underscores and must differ from row to row.
struct ClipCase {
    const char* name;
    const char* muxer;  // FFmpeg's name of the container
    const char* encoder;
    AVPixelFormat pixels;
    int width, height;
    bool oursServe;  // whether the pictures are ours (FFmpeg keeps packed RGB)
};

void PrintTo(const ClipCase& c, std::ostream* os) { *os << c.name; }

// Samples that change along rows, columns and frames, so a misplaced row or plane shows.
void paint(AVFrame* f, int index) {
    const AVPixFmtDescriptor* desc = av_pix_fmt_desc_get(AVPixelFormat(f->format));
    // Rounds the depth up to whole bytes: 8 bits give 1, 10 bits give (10 + 7) / 8 = 2.
    const int bytes = (desc->comp[0].depth + 7) / 8;
    for (int p = 0; p < 4 && f->data[p]; ++p) {
        const bool chroma = (p == 1 || p == 2) && !(desc->flags & AV_PIX_FMT_FLAG_RGB);
        // Subsampled rows round up, so an odd height keeps its last chroma row: 77 rows halved
        // would be 39, not 38. Luma, alpha and RGB planes have the full height.
        const int rows = chroma ? AV_CEIL_RSHIFT(f->height, desc->log2_chroma_h) : f->height;
        // Each row is painted over its whole linesize, padding included; samples() later leaves
        // the padding out of the comparison.
        for (int y = 0; y < rows; ++y)
            for (int x = 0; x < f->linesize[p] / bytes; ++x) {
                // The mask wraps the sum into 0-255. Column 1, row 2 of plane 1 in frame 3 gives 3
                // + 10 + 21 + 40 = 74.
                const int v = (x * 3 + y * 5 + index * 7 + p * 40) & 0xff;
                uint8_t* at = f->data[p] + y * f->linesize[p] + x * bytes;
                if (bytes == 2) {
                    // Scales the 8-bit value to the format's depth: at 10 bits 255 becomes 255 <<
                    // 2 = 1020, still under the limit of 1023.
                    const uint16_t wide = uint16_t(v << (desc->comp[0].depth - 8));
                    std::memcpy(at, &wide, 2);
                } else {
                    *at = uint8_t(v);
                }
            }
    }
}

// Encodes the painted frames and muxes them into one file. It returns void because gtest's ASSERT
// macros need that, and a failed ASSERT leaves only this function; the callers notice a short or
// absent clip by counting the decoded frames.
void writeClip(const std::string& path, const ClipCase& c, int frames) {
    AVFormatContext* out = nullptr;
    ASSERT_GE(avformat_alloc_output_context2(&out, nullptr, c.muxer, path.c_str()), 0) << c.muxer;
    const AVCodec* codec = avcodec_find_encoder_by_name(c.encoder);
    ASSERT_TRUE(codec) << c.encoder;
    AVCodecContext* enc = avcodec_alloc_context3(codec);
    enc->width = c.width;
    enc->height = c.height;
    enc->pix_fmt = c.pixels;
    // One tick per frame, so the frame number serves directly as its pts.
    enc->time_base = {1, 30};
    enc->framerate = {30, 1};
    enc->gop_size = 10;
    // With B-frames the packets leave the encoder in another order than the pictures are shown, so
    // the H.264 clips also exercise the decoder's reordering.
    enc->max_b_frames = std::string(c.encoder) == "libx264" ? 2 : 0;
    enc->thread_count = 1;
    enc->flags |= AV_CODEC_FLAG_QSCALE;
    // With the QSCALE flag this asks for a constant quantiser of 3. The field is in lambda units,
    // hence the factor.
    enc->global_quality = FF_QP2LAMBDA * 3;
    if (std::string(c.encoder) == "libx264") av_opt_set(enc->priv_data, "preset", "ultrafast", 0);
    if (std::string(c.encoder) == "libvpx-vp9") av_opt_set(enc->priv_data, "deadline", "realtime", 0);
    // Has to be set before avcodec_open2, which then puts the codec headers in extradata for
    // containers that want them there. The raw "h264" muxer does not ask for it, so its headers
    // stay in the stream, and the size-change test depends on that.
    if (out->oformat->flags & AVFMT_GLOBALHEADER) enc->flags |= AV_CODEC_FLAG_GLOBAL_HEADER;
    ASSERT_EQ(avcodec_open2(enc, codec, nullptr), 0) << c.name;
    AVStream* stream = avformat_new_stream(out, nullptr);
    stream->time_base = enc->time_base;
    // Comes after avcodec_open2 so that the extradata made there reaches the stream.
    avcodec_parameters_from_context(stream->codecpar, enc);
    ASSERT_GE(avio_open(&out->pb, path.c_str(), AVIO_FLAG_WRITE), 0);
    ASSERT_GE(avformat_write_header(out, nullptr), 0);
    AVPacket* pkt = av_packet_alloc();
    // Takes packets until the encoder wants more input or, after the flush, has ended. One packet
    // serves throughout, because av_interleaved_write_frame takes over its reference and leaves it
    // blank.
    auto drain = [&] {
        while (avcodec_receive_packet(enc, pkt) == 0) {
            // avformat_write_header may replace the stream's time base with one that suits the
            // container. With 1/1000, for instance, pts 3 in thirtieths becomes 100.
            av_packet_rescale_ts(pkt, enc->time_base, stream->time_base);
            pkt->stream_index = stream->index;
            av_interleaved_write_frame(out, pkt);
        }
    };
    for (int n = 0; n < frames; ++n) {
        // A new frame each time: the encoder may still hold a reference to earlier ones while it
        // reorders, and painting over a shared buffer would change them.
        AVFrame* f = av_frame_alloc();
        f->format = c.pixels;
        f->width = c.width;
        f->height = c.height;
        ASSERT_EQ(av_frame_get_buffer(f, 0), 0);
        paint(f, n);
        f->pts = n;
        EXPECT_EQ(avcodec_send_frame(enc, f), 0);
        av_frame_free(&f);
        drain();
    }
    // A null frame starts the flush. The packets held back for B-frames come out in the drain that
    // follows, which has to precede the trailer.
    avcodec_send_frame(enc, nullptr);
    drain();
    av_write_trailer(out);
    av_packet_free(&pkt);
    avcodec_free_context(&enc);
    // The file was opened by hand with avio_open, so it is closed by hand; avformat_free_context
    // does not do it.
    avio_closep(&out->pb);
    avformat_free_context(out);
}

// A frame's visible samples, rows packed.
std::vector<uint8_t> samples(const AVFrame* f) {
    const auto fmt = AVPixelFormat(f->format);
    // An alignment of 1 means no padding, so pictures with different line sizes compare equal when
    // their visible samples do. For 334 x 198 in 4:2:0 this is 66132 + 2 * 167 * 99 = 99198 bytes.
    std::vector<uint8_t> bytes(size_t(av_image_get_buffer_size(fmt, f->width, f->height, 1)));
    av_image_copy_to_buffer(bytes.data(), int(bytes.size()), f->data, f->linesize, fmt, f->width, f->height, 1);
    return bytes;
}

// The tests' sign that a picture lies in our buffers: each plane it has starts on a 4096-byte
// boundary. A null plane pointer ends the loop, so a grey picture is judged by its one plane.
bool pageAligned(const AVFrame* f) {
    for (int p = 0; p < 4 && f->data[p]; ++p)
        if (reinterpret_cast<uintptr_t>(f->data[p]) % 4096 != 0) return false;
    return true;
}

// Every frame of the movie, decoded by FFmpeg alone with its own buffers.
std::vector<std::vector<uint8_t>> plainDecode(const std::string& path) {
    std::vector<std::vector<uint8_t>> frames;
    std::string error;
    av::FormatPtr format = av::openMovie(path, error);
    if (!format) {
        ADD_FAILURE() << error;
        return frames;
    }
    const int index = av::firstVideoStream(format.get());
    const AVStream* stream = format->streams[index];
    AVCodecContext* ctx = avcodec_alloc_context3(avcodec_find_decoder(stream->codecpar->codec_id));
    avcodec_parameters_to_context(ctx, stream->codecpar);
    ctx->thread_count = 1;
    EXPECT_EQ(avcodec_open2(ctx, ctx->codec, nullptr), 0);
    AVFrame* f = av_frame_alloc();
    AVPacket* pkt = av_packet_alloc();
    auto drain = [&] {
        while (avcodec_receive_frame(ctx, f) == 0) {
            // The samples are copied out before the unref, which gives the buffer back to the
            // decoder for later pictures.
            frames.push_back(samples(f));
            av_frame_unref(f);
        }
    };
    while (av_read_frame(format.get(), pkt) >= 0) {
        // Draining after each accepted packet keeps the decoder ready to take the next one.
        // Packets of other streams are dropped.
        if (pkt->stream_index == index && avcodec_send_packet(ctx, pkt) == 0) drain();
        av_packet_unref(pkt);
    }
    // A null packet makes the decoder give up the pictures it still holds for reordering; without
    // it the last frames would be lacking.
    avcodec_send_packet(ctx, nullptr);
    drain();
    av_packet_free(&pkt);
    av_frame_free(&f);
    avcodec_free_context(&ctx);
    return frames;
}

int decoderThreads() {
#if defined(__SANITIZE_THREAD__)
    return 1;  // FFmpeg's threads hand frames over through atomics the sanitizer cannot see into
#else
    return 0;
#endif
}

// Decodes with our decoder, keeping every frame past the decoder's end.
std::vector<av::FramePtr> ourDecode(const std::string& path) {
    std::vector<av::FramePtr> frames;
    std::string error;
    auto decoder = media::VideoDecoder::open(path, error, decoderThreads());
    if (!decoder) {
        ADD_FAILURE() << error;
        return frames;
    }
    for (;;) {
        // Each picture gets its own AVFrame because all of them are kept; reusing one would drop
        // the reference to the picture before.
        av::FramePtr f(av_frame_alloc());
        const auto r = decoder->next(f.get(), error);
        if (r != media::VideoDecoder::Result::frame) {
            // Stopping for any reason other than the end is a failure, reported with the decoder's
            // message. The frames read so far are still returned.
            EXPECT_EQ(r, media::VideoDecoder::Result::end) << error;
            break;
        }
        frames.push_back(std::move(f));
    }
    return frames;  // the decoder goes here; its pictures stay with the frames
}

class PictureBuffers : public ::testing::TestWithParam<ClipCase> {};

TEST_P(PictureBuffers, EverySampleAsFfmpegsOwnBuffersGiveItAndTheFramesOutliveTheDecoder) {
    const ClipCase& c = GetParam();
    if (!avcodec_find_encoder_by_name(c.encoder)) GTEST_SKIP() << "no " << c.encoder << " encoder here";
    const std::string path = (testenv::freshDir("picture-buffers") / (std::string("clip.") + c.muxer)).string();
    writeClip(path, c, 24);
    const auto expected = plainDecode(path);
    // Also catches a clip that writeClip gave up on, since its ASSERTs do not stop this test.
    ASSERT_EQ(expected.size(), 24u);
    const auto ours = ourDecode(path);
    ASSERT_EQ(ours.size(), expected.size());
    for (size_t i = 0; i < ours.size(); ++i) {
        EXPECT_EQ(ours[i]->width, c.width);
        EXPECT_EQ(ours[i]->height, c.height);
        // Read here, after ourDecode has destroyed its decoder. EXPECT_TRUE on the comparison
        // keeps a failure from printing whole pictures, as EXPECT_EQ would.
        EXPECT_TRUE(samples(ours[i].get()) == expected[i]) << "frame " << i;
        if (c.oursServe) {
            EXPECT_TRUE(pageAligned(ours[i].get())) << "frame " << i << " is not in our buffers";
        }
    }
}

// The sizes are chosen for their edges. 334 x 198 does not fill whole 16 x 16 macroblocks, so
// H.264 codes 336 x 208 and crops; 161 columns in 4:2:2 need 81 chroma columns.
INSTANTIATE_TEST_SUITE_P(
    Codecs, PictureBuffers,
    ::testing::Values(ClipCase{"h264_420_unaligned_size", "mov", "libx264", AV_PIX_FMT_YUV420P, 334, 198, true},
                      ClipCase{"h264_444", "mov", "libx264", AV_PIX_FMT_YUV444P, 320, 240, true},
                      ClipCase{"h264_10bit", "matroska", "libx264", AV_PIX_FMT_YUV420P10LE, 320, 240, true},
                      ClipCase{"mjpeg_422", "mov", "mjpeg", AV_PIX_FMT_YUVJ422P, 161, 121, true},
                      ClipCase{"mpeg4", "avi", "mpeg4", AV_PIX_FMT_YUV420P, 176, 144, true},
                      ClipCase{"vp9", "matroska", "libvpx-vp9", AV_PIX_FMT_YUV420P, 200, 150, true},
                      ClipCase{"ffv1_grey", "matroska", "ffv1", AV_PIX_FMT_GRAY8, 99, 77, true},
                      ClipCase{"png_rgb_keeps_ffmpegs_buffers", "mov", "png", AV_PIX_FMT_RGB24, 64, 48, false}),
    [](const auto& info) { return std::string(info.param.name); });

// A stream whose pictures grow: the second part's pictures come from buffers of its size.
TEST(PictureBuffersSizeChange, TheNewSizesPicturesAreWholeAndTheOldOnesStayValid) {
    if (!avcodec_find_encoder_by_name("libx264")) GTEST_SKIP() << "no libx264 encoder here";
    const auto dir = testenv::freshDir("picture-buffers-resize");
    const std::string a = (dir / "a.h264").string(), b = (dir / "b.h264").string(), both = (dir / "ab.h264").string();
    writeClip(a, {"", "h264", "libx264", AV_PIX_FMT_YUV420P, 176, 100, true}, 12);
    writeClip(b, {"", "h264", "libx264", AV_PIX_FMT_YUV420P, 640, 360, true}, 12);
    {
        // Raw H.264 streams can be joined end to end, because each part begins with its own
        // headers and key frame. The enclosing block closes the file, and so flushes it, before it
        // is decoded.
        std::ofstream out(both, std::ios::binary);
        for (const auto& part : {a, b}) {
            std::ifstream in(part, std::ios::binary);
            out << in.rdbuf();
        }
    }
    const auto expected = plainDecode(both);
    ASSERT_EQ(expected.size(), 24u);
    const auto ours = ourDecode(both);
    ASSERT_EQ(ours.size(), expected.size());
    for (size_t i = 0; i < ours.size(); ++i) {
        // Frames 0-11 are from the first part and 12-23 from the second. The small ones are
        // checked after the decoder has moved to the larger size and gone.
        EXPECT_EQ(ours[i]->width, i < 12 ? 176 : 640) << "frame " << i;
        EXPECT_TRUE(samples(ours[i].get()) == expected[i]) << "frame " << i;
        EXPECT_TRUE(pageAligned(ours[i].get())) << "frame " << i;
    }
}

}  // namespace
