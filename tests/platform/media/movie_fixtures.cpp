/*
 * Generates the movies the media tests read, with frames that carry their own number as eight
 * light or dark bars across the top. One function decides the brightness of each pixel for both
 * the frames handed to MovieWriter and those encoded with FFmpeg directly, and one reader turns
 * the bars back into a number from either picture type. The FFmpeg writers share a Muxer and one
 * order of calls: open the encoders, add the streams, open the file, write the header, send and
 * drain each frame, flush with a null frame, write the trailer.
 */
#include "movie_fixtures.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <functional>
#include <memory>

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavformat/avformat.h>
#include <libavutil/opt.h>
}

namespace fixtures {

namespace {
// Eight bits tell 256 frames apart; frame 256 would read as 0 again.
constexpr int kBits = 8;
constexpr int kBarRows = 32;
}  // namespace

namespace {
// Bit 0 is the leftmost bar. At width 320 each bar is 40 wide, so index 5 (binary 101) is light at
// x 0-39, dark at 40-79, light at 80-119 and dark from there on. At width 853 the bars are 106
// wide and the 5 columns left over join the last one.
uint8_t codedLuma(int index, int x, int y, int width) {
    if (y >= kBarRows) return uint8_t(60 + (x * 7 + y * 3) % 120);  // some texture below the code
    const int bit = std::min(x / std::max(width / kBits, 1), kBits - 1);  // pictures narrower than the code too
    return (index >> bit) & 1 ? 220 : 30;
}
}  // namespace

// Chroma 128 is neutral, so the picture is grey. The chroma plane has height / 2 rows of width
// bytes, which fits even sizes.
image::FramePtr codedFrame(int index, double time, int width, int height) {
    std::vector<uint8_t> luma(size_t(width) * height), chroma(size_t(width) * (height / 2), 128);
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x) luma[size_t(y) * width + x] = codedLuma(index, x, y, width);
    return image::Frame::nv12(width, height, std::move(luma), width, std::move(chroma), width, time);
}

namespace {
// Samples the middle of each bar at row 16, so the blur a codec leaves at bar edges does not
// matter; the picture needs more than 16 rows. At width 320 it looks at x 20, 60, 100 and so on.
// Written levels are 30 and 220: above 170 counts as 1, up to 80 as 0, and anything between makes
// the whole code unreadable.
template <typename Level>
int readCode(int width, Level level) {
    const int bar = width / kBits;
    int index = 0;
    for (int bit = 0; bit < kBits; ++bit) {
        const int v = level(bit * bar + bar / 2, kBarRows / 2);
        if (v > 170) index |= 1 << bit;
        else if (v > 80) return -1;
    }
    return index;
}
}  // namespace

int indexOf(const image::BgraImage& p) {
    if (!p.valid()) return -1;
    return readCode(p.width, [&](int x, int y) { return int(p.row(y)[4 * x + 1]); });  // green ~ luma for greys
}

int indexOf(const image::Frame& f) {
    if (!f.hasPixels()) return -1;
    return readCode(f.width(), [&](int x, int y) { return int(f.luma()[size_t(y) * f.lumaRowBytes() + x]); });
}

// A failed ASSERT returns from this function only, so the calling test carries on unless it checks
// for the failure itself.
void writeMovie(const std::string& path, const std::vector<double>& times, media::MovieWriter::Codec codec,
                double frameRate) {
    media::MovieWriter::Options o;
    o.width = kWidth;
    o.height = kHeight;
    o.codec = codec;
    o.frameRate = frameRate;
    std::string error;
    auto writer = media::MovieWriter::create(path, o, &error);
    ASSERT_TRUE(writer) << error;
    for (size_t i = 0; i < times.size(); ++i) ASSERT_TRUE(writer->append(*codedFrame(int(i), times[i]), &error)) << error;
    ASSERT_TRUE(writer->finish(&error)) << error;
}

// Each time is computed from its index instead of adding up steps, so rounding errors do not build
// up. For example, 40 frames at rate 30 run from 0 to 1.3.
std::vector<double> evenTimes(int count, double rate, double first) {
    std::vector<double> t;
    for (int i = 0; i < count; ++i) t.push_back(first + i / rate);
    return t;
}

namespace {

// Owns the encoders and the output context, so that a writer that returns early on a failed ASSERT
// still releases them. The streams belong to the output context and are not freed on their own.
struct Muxer {
    AVFormatContext* out = nullptr;
    std::vector<AVCodecContext*> encoders;
    std::vector<AVStream*> streams;
    // Changes a packet's times before it is written (the encoder insists on increasing ones).
    std::function<void(AVPacket*, AVRational streamTimeBase)> restamp;
    ~Muxer() {
        for (auto* e : encoders) avcodec_free_context(&e);
        if (out) {
            // Freeing the context does not close the file, so that has to come first.
            if (out->pb) avio_closep(&out->pb);
            avformat_free_context(out);
        }
    }
    // Writes out the packets the encoder has ready and stops when it wants more input or is fully
    // flushed. Call it after each frame sent, and once more after the null frame.
    void drain(size_t i) {
        AVPacket* pkt = av_packet_alloc();
        while (avcodec_receive_packet(encoders[i], pkt) == 0) {
            // Still in encoder units here, so before the rescaling: one video frame, or the 800
            // samples of one sound frame.
            if (pkt->duration <= 0) pkt->duration = encoders[i]->codec_type == AVMEDIA_TYPE_VIDEO ? 1 : 800;
            // The stream's time base is read at this point because writing the header may have
            // replaced the one asked for.
            av_packet_rescale_ts(pkt, encoders[i]->time_base, streams[i]->time_base);
            if (restamp) restamp(pkt, streams[i]->time_base);
            pkt->stream_index = streams[i]->index;
            // Takes over the packet's data and leaves the packet blank, so the loop can use it
            // again.
            av_interleaved_write_frame(out, pkt);
        }
        av_packet_free(&pkt);
    }
};

AVCodecContext* addEncoder(Muxer& m, AVCodecID id) {
    const AVCodec* codec = avcodec_find_encoder(id);
    AVCodecContext* c = avcodec_alloc_context3(codec);
    m.encoders.push_back(c);
    if (id == AV_CODEC_ID_MJPEG) {
        c->width = 64;
        c->height = 48;
        c->pix_fmt = AV_PIX_FMT_YUVJ420P;
        c->time_base = {1, 30};
    } else {
        c->sample_rate = 8000;
        c->sample_fmt = AV_SAMPLE_FMT_S16;
        av_channel_layout_default(&c->ch_layout, 1);
        c->time_base = {1, 8000};
    }
    // Has to be set before the encoder opens: such containers keep the codec headers apart from
    // the packets.
    if (m.out->oformat->flags & AVFMT_GLOBALHEADER) c->flags |= AV_CODEC_FLAG_GLOBAL_HEADER;
    EXPECT_EQ(avcodec_open2(c, codec, nullptr), 0);
    AVStream* s = avformat_new_stream(m.out, nullptr);
    s->time_base = c->time_base;
    avcodec_parameters_from_context(s->codecpar, c);
    m.streams.push_back(s);
    return c;
}

// Writes ten frames per track, one track after the other. The video frames are plain grey levels
// without a bar code, so indexOf cannot identify them.
void writeWithFfmpeg(const std::string& path, std::vector<AVCodecID> ids) {
    Muxer m;
    ASSERT_GE(avformat_alloc_output_context2(&m.out, nullptr, "mov", path.c_str()), 0);
    for (AVCodecID id : ids) addEncoder(m, id);
    ASSERT_GE(avio_open(&m.out->pb, path.c_str(), AVIO_FLAG_WRITE), 0);
    ASSERT_GE(avformat_write_header(m.out, nullptr), 0);
    for (size_t i = 0; i < ids.size(); ++i) {
        AVCodecContext* c = m.encoders[i];
        for (int n = 0; n < 10; ++n) {
            AVFrame* f = av_frame_alloc();
            if (ids[i] == AV_CODEC_ID_MJPEG) {
                f->format = c->pix_fmt;
                f->width = c->width;
                f->height = c->height;
                av_frame_get_buffer(f, 0);
                // The picture is 48 rows high, and 4:2:0 leaves 24 rows in each of the two chroma
                // planes.
                for (int p = 0; p < 3; ++p) std::memset(f->data[p], 100 + n, size_t(f->linesize[p]) * (p ? 24 : 48));
                f->pts = n;
            } else {
                f->format = c->sample_fmt;
                f->nb_samples = 800;
                av_channel_layout_copy(&f->ch_layout, &c->ch_layout);
                f->sample_rate = c->sample_rate;
                av_frame_get_buffer(f, 0);
                // 800 mono samples of 2 bytes each, all silent.
                std::memset(f->data[0], 0, 1600);
                f->pts = n * 800;
            }
            EXPECT_EQ(avcodec_send_frame(c, f), 0);
            av_frame_free(&f);
            m.drain(i);
        }
        // A null frame tells the encoder that no more input follows, so it gives up the packets it
        // still holds.
        avcodec_send_frame(c, nullptr);
        m.drain(i);
    }
    ASSERT_GE(av_write_trailer(m.out), 0);
}

}  // namespace

void writeTwoTrackMovie(const std::string& path) { writeWithFfmpeg(path, {AV_CODEC_ID_MJPEG, AV_CODEC_ID_MJPEG}); }
void writeSoundOnlyMovie(const std::string& path) { writeWithFfmpeg(path, {AV_CODEC_ID_PCM_S16LE}); }

void writeSizedMovie(const std::string& path, int width, int height, int count, Subsampling subsampling,
                     const MovieLies& lies) {
    Muxer m;
    const bool matroska = path.ends_with(".mkv");
    ASSERT_GE(avformat_alloc_output_context2(&m.out, nullptr, matroska ? "matroska" : "mov", path.c_str()), 0);
    const AVCodec* codec = avcodec_find_encoder(AV_CODEC_ID_MJPEG);
    ASSERT_TRUE(codec);
    AVCodecContext* c = avcodec_alloc_context3(codec);
    m.encoders.push_back(c);
    c->width = width;
    c->height = height;
    c->pix_fmt = subsampling == Subsampling::yuv420 ? AV_PIX_FMT_YUVJ420P : AV_PIX_FMT_YUVJ422P;
    c->color_range = AVCOL_RANGE_JPEG;
    c->time_base = {1, lies.statedRate};
    c->flags |= AV_CODEC_FLAG_QSCALE;
    c->global_quality = FF_QP2LAMBDA * 2;  // nearly lossless: the test compares samples
    ASSERT_EQ(avcodec_open2(c, codec, nullptr), 0);
    AVStream* s = avformat_new_stream(m.out, nullptr);
    s->time_base = c->time_base;
    s->avg_frame_rate = {lies.statedRate, 1};
    avcodec_parameters_from_context(s->codecpar, c);
    m.streams.push_back(s);
    ASSERT_GE(avio_open(&m.out->pb, path.c_str(), AVIO_FLAG_WRITE), 0);
    AVDictionary* muxing = nullptr;
    if (lies.indexFirst) av_dict_set(&muxing, "movflags", "+faststart", 0);
    ASSERT_GE(avformat_write_header(m.out, &muxing), 0);
    av_dict_free(&muxing);
    if (!lies.times.empty())
        m.restamp = [&](AVPacket* pkt, AVRational tb) {
            // Turns the packet's time back into its frame number to look up the stamp. With ticks
            // of 1/1000 s, frame 2 at 30 per second has pts 67, which rescales to 2; a listed time
            // of 0.05 then becomes 50. The list needs an entry for each frame, as at() throws past
            // the end.
            const auto n = size_t(av_rescale_q(pkt->pts, tb, c->time_base));
            pkt->pts = pkt->dts = std::llround(lies.times.at(n) * tb.den / tb.num);
        };
    // Rounded up, so an odd last row gets chroma too: 481 rows need 241.
    const int chromaRows = subsampling == Subsampling::yuv420 ? (height + 1) / 2 : height;
    for (int n = 0; n < count; ++n) {
        AVFrame* f = av_frame_alloc();
        f->format = c->pix_fmt;
        f->width = width;
        f->height = height;
        ASSERT_EQ(av_frame_get_buffer(f, 0), 0);
        for (int y = 0; y < height; ++y)
            for (int x = 0; x < width; ++x) f->data[0][y * f->linesize[0] + x] = codedLuma(n, x, y, width);
        for (int y = 0; y < chromaRows; ++y) {
            std::memset(f->data[1] + y * f->linesize[1], kCb, size_t(width + 1) / 2);
            std::memset(f->data[2] + y * f->linesize[2], kCr, size_t(width + 1) / 2);
        }
        f->pts = n;
        EXPECT_EQ(avcodec_send_frame(c, f), 0);
        av_frame_free(&f);
        m.drain(0);
    }
    avcodec_send_frame(c, nullptr);
    m.drain(0);
    ASSERT_GE(av_write_trailer(m.out), 0);
}

// With B-frames the encoder holds frames back and returns packets in decode order, so a drain may
// write nothing and the final flush matters.
void writeReorderedMovie(const std::string& path, int count) {
    Muxer m;
    ASSERT_GE(avformat_alloc_output_context2(&m.out, nullptr, "mov", path.c_str()), 0);
    const AVCodec* codec = avcodec_find_encoder_by_name("libx264");
    ASSERT_TRUE(codec);
    AVCodecContext* c = avcodec_alloc_context3(codec);
    m.encoders.push_back(c);
    c->width = kWidth;
    c->height = kHeight;
    c->pix_fmt = AV_PIX_FMT_NV12;
    c->time_base = {1, 30};
    c->gop_size = 15;
    c->max_b_frames = 2;
    c->thread_count = 1;
    c->flags |= AV_CODEC_FLAG_GLOBAL_HEADER;
    av_opt_set(c->priv_data, "preset", "veryfast", 0);
    ASSERT_EQ(avcodec_open2(c, codec, nullptr), 0);
    AVStream* s = avformat_new_stream(m.out, nullptr);
    // A frame lasts exactly 20 of these ticks, so rescaling from 1/30 loses nothing.
    s->time_base = {1, 600};
    avcodec_parameters_from_context(s->codecpar, c);
    m.streams.push_back(s);
    ASSERT_GE(avio_open(&m.out->pb, path.c_str(), AVIO_FLAG_WRITE), 0);
    ASSERT_GE(avformat_write_header(m.out, nullptr), 0);
    for (int n = 0; n < count; ++n) {
        image::FramePtr frame = codedFrame(n, 0);
        AVFrame* f = av_frame_alloc();
        f->format = AV_PIX_FMT_NV12;
        f->width = kWidth;
        f->height = kHeight;
        // f only borrows these planes and holds no buffer reference: freeing it leaves them alone,
        // and the encoder copies what it keeps. frame must stay alive until the send is done.
        f->data[0] = const_cast<uint8_t*>(frame->luma());
        f->data[1] = const_cast<uint8_t*>(frame->chroma());
        f->linesize[0] = frame->lumaRowBytes();
        f->linesize[1] = frame->chromaRowBytes();
        f->pts = n;
        EXPECT_EQ(avcodec_send_frame(c, f), 0);
        av_frame_free(&f);
        m.drain(0);
    }
    avcodec_send_frame(c, nullptr);
    m.drain(0);
    ASSERT_GE(av_write_trailer(m.out), 0);
}

}  // namespace fixtures
