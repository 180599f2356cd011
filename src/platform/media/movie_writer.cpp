/*
 * Encodes NV12 frames into a QuickTime movie, and copies or repackages finished movies. Creating a
 * writer checks the options, opens encoder and file and writes the header; appending gives the
 * encoder one frame timed from the first; finishing drains the encoder, writes the trailer and
 * renames the file. The writer and copyMovie work under a partial name, so that a movie gets its
 * final name only once it is complete. remuxMovie writes straight to its target and removes it
 * when writing fails.
 */
#include "platform/media/movie_writer.h"

#include <algorithm>
#include <atomic>
#include <cmath>
#include <cstring>
#include <ctime>
#include <filesystem>
#include <system_error>
#include <unistd.h>

#include "platform/core/error_out.h"
#include "platform/image/convert.h"
#include "platform/media/av_support.h"

extern "C" {
#include <libavutil/opt.h>
}

namespace media {

namespace {

// 90 kHz: capture times keep about 11 microseconds of precision at any frame rate.
constexpr AVRational kTimeBase{1, 90000};

// Gives UTC with six decimals, in the form the "creation_time" entry is written in.
std::string isoTime(std::chrono::system_clock::time_point t) {
    const auto micros = std::chrono::duration_cast<std::chrono::microseconds>(t.time_since_epoch()).count();
    // Rounds down for times before 1970 too, so that the fraction is never negative: -1
    // microsecond becomes second -1 and fraction 999999, printed as 23:59:59.999999.
    const std::time_t secs = static_cast<std::time_t>(micros >= 0 ? micros / 1000000 : (micros - 999999) / 1000000);
    std::tm tm{};
    gmtime_r(&secs, &tm);
    char text[64];
    std::snprintf(text, sizeof text, "%04d-%02d-%02dT%02d:%02d:%02d.%06dZ", tm.tm_year + 1900, tm.tm_mon + 1,
                  tm.tm_mday, tm.tm_hour, tm.tm_min, tm.tm_sec, int(micros - int64_t(secs) * 1000000));
    return text;
}

// `h264` insists on libx264 and gets null without it; a choice that is neither `h264` nor `mjpeg`
// falls back to MJPEG.
const AVCodec* findEncoder(MovieWriter::Codec codec) {
    if (codec != MovieWriter::Codec::mjpeg) {
        if (const AVCodec* h264 = avcodec_find_encoder_by_name("libx264")) return h264;
        if (codec == MovieWriter::Codec::h264) return nullptr;
    }
    return avcodec_find_encoder(AV_CODEC_ID_MJPEG);
}

}  // namespace

struct MovieWriter::Impl {
    Options options;
    std::string path, partialPath;
    av::OutputPtr output;
    av::CodecPtr encoder;
    AVStream* stream = nullptr;
    av::PacketPtr packet;
    av::FramePtr staging;  // the encoder's own picture when it cannot take NV12
    double firstTime = 0;
    // Starting at -1 lets the first frame's 0 pass the test for ascending times.
    int64_t lastPts = -1;
    int frames = 0;
    bool finished = false;

    bool takesNv12() const { return encoder->pix_fmt == AV_PIX_FMT_NV12; }

    // Hands a frame (or the end, with nullptr) to the encoder and writes what comes out.
    bool encode(const AVFrame* frame, std::string* error) {
        int r = avcodec_send_frame(encoder.get(), frame);
        if (r < 0) {
            core::setError(error, "encoding failed (" + av::errorText(r) + ")");
            return false;
        }
        // In ticks of the 90 kHz clock: 30 frames per second give 3000. Rates below 1 count as 1,
        // so the duration is at most 90000.
        const int64_t nominal = std::max<int64_t>(1, std::llround(kTimeBase.den / std::max(1.0, options.frameRate)));
        for (;;) {
            r = avcodec_receive_packet(encoder.get(), packet.get());
            // A frame sent in can bring out no packet or several. EAGAIN means that the encoder
            // wants more input, EOF that it is drained; both are a normal end of this loop.
            if (r == AVERROR(EAGAIN) || r == AVERROR_EOF) return true;
            if (r < 0) {
                core::setError(error, "encoding failed (" + av::errorText(r) + ")");
                return false;
            }
            // Only the last frame's duration is taken from here; the others follow from the times.
            if (packet->duration <= 0) packet->duration = nominal;
            // The muxer may choose another time base for the stream when the header is written, so
            // the times are converted even though both started out the same.
            av_packet_rescale_ts(packet.get(), encoder->time_base, stream->time_base);
            packet->stream_index = stream->index;
            // The muxer takes over the packet's data and leaves the packet blank, so the same one
            // can be filled again.
            r = av_interleaved_write_frame(output.get(), packet.get());
            if (r < 0) {
                core::setError(error, "writing the movie failed (" + av::errorText(r) + ")");
                return false;
            }
        }
    }

    // Lets go of the output before removing its file. Removal errors are ignored, as this also
    // runs from the destructor and when there may be no file.
    void discard() {
        output.reset();
        std::error_code ec;
        std::filesystem::remove(partialPath, ec);
    }
};

bool MovieWriter::h264Available() { return avcodec_find_encoder_by_name("libx264") != nullptr; }

MovieWriter::MovieWriter(std::unique_ptr<Impl> impl) : impl_(std::move(impl)) {}

MovieWriter::~MovieWriter() {
    // finish sets the flag as soon as it starts and cleans up after its own failures, so this
    // handles just the writers that were abandoned.
    if (!impl_->finished) impl_->discard();
}

std::unique_ptr<MovieWriter> MovieWriter::create(const std::string& path, const Options& options, std::string* error) {
    av::quietLogs();
    // Sizes have to be even because the chroma planes have half the width and half the height.
    if (options.width <= 0 || options.height <= 0 || options.width % 2 || options.height % 2 ||
        options.width > 8192 || options.height > 8192) {
        core::setError(error, "a movie of " + std::to_string(options.width) + " x " + std::to_string(options.height) +
                            " pixels cannot be written");
        return nullptr;
    }
    // Written as a negated range so that NaN, for which both comparisons are false, is refused
    // too.
    if (!(options.frameRate > 0 && options.frameRate <= 1000)) {
        core::setError(error, "the frame rate " + std::to_string(options.frameRate) + " is not usable");
        return nullptr;
    }
    const AVCodec* codec = findEncoder(options.codec);
    if (!codec) {
        core::setError(error, "no H.264 encoder is available");
        return nullptr;
    }
    auto impl = std::make_unique<Impl>();
    impl->options = options;
    impl->path = path;
    // A name of its own: a recording still being finished never shares its file with the next one
    // made to the same path.
    static std::atomic<unsigned> writers{0};
    // The process id keeps processes apart and the counter keeps writers within one apart: "a.mov"
    // becomes, say, "a.mov.partial-4711-1".
    impl->partialPath = path + ".partial-" + std::to_string(getpid()) + "-" + std::to_string(++writers);

    AVFormatContext* raw = nullptr;
    // The format is named outright, since the ending of the partial name does not tell it.
    if (avformat_alloc_output_context2(&raw, nullptr, "mov", impl->partialPath.c_str()) < 0 || !raw) {
        core::setError(error, "cannot set up a movie file");
        return nullptr;
    }
    impl->output.reset(raw);
    impl->encoder.reset(avcodec_alloc_context3(codec));
    impl->packet.reset(av_packet_alloc());
    AVCodecContext* enc = impl->encoder.get();
    enc->width = options.width;
    enc->height = options.height;
    enc->time_base = kTimeBase;
    // This is the nominal rate; the real spacing of the frames comes from their own times.
    enc->framerate = av_d2q(options.frameRate, 100000);
    enc->color_range = options.fullRange ? AVCOL_RANGE_JPEG : AVCOL_RANGE_MPEG;
    enc->colorspace = AVCOL_SPC_SMPTE170M;
    enc->color_primaries = AVCOL_PRI_SMPTE170M;
    enc->color_trc = AVCOL_TRC_SMPTE170M;
    const int quality = std::clamp(options.quality, 1, 100);
    if (codec->id == AV_CODEC_ID_H264) {
        enc->pix_fmt = AV_PIX_FMT_NV12;
        // A key frame about once a second, 30 frames apart at 30 per second, limits how far a
        // player has to decode after a seek.
        enc->gop_size = std::max(1, int(std::lround(options.frameRate)));
        enc->max_b_frames = 0;  // decode order = capture order
        av_opt_set(enc->priv_data, "preset", "veryfast", 0);
        av_opt_set(enc->priv_data, "tune", "zerolatency", 0);
        // A lower value means better pictures: quality 100 gives 10, 50 gives 30.5 and 1 gives
        // 50.59.
        av_opt_set_double(enc->priv_data, "crf", 51.0 - quality * 0.41, 0);
        enc->thread_count = std::max(0, options.encoderThreads);
    } else {
        // These pictures are stored in full range whatever the options say, so append stretches
        // video-range input to match.
        enc->pix_fmt = AV_PIX_FMT_YUVJ420P;
        enc->color_range = AVCOL_RANGE_JPEG;
        enc->flags |= AV_CODEC_FLAG_QSCALE;
        // The scale runs from 2 at quality 100 to 16.85 at quality 1, with lower values for better
        // pictures; quality 50 gives 9.5. The factor turns it into the encoder's lambda units.
        enc->global_quality = int(FF_QP2LAMBDA * (2 + (100 - quality) * 0.15));
    }
    // Has to be set before the encoder is opened: such a container keeps the codec's headers in
    // one place instead of in the packets.
    if (impl->output->oformat->flags & AVFMT_GLOBALHEADER) enc->flags |= AV_CODEC_FLAG_GLOBAL_HEADER;
    if (const int r = avcodec_open2(enc, codec, nullptr); r < 0) {
        core::setError(error, "cannot open the movie encoder (" + av::errorText(r) + ")");
        return nullptr;
    }
    impl->stream = avformat_new_stream(impl->output.get(), nullptr);
    if (!impl->stream) {
        core::setError(error, "out of memory");
        return nullptr;
    }
    impl->stream->time_base = kTimeBase;
    impl->stream->avg_frame_rate = enc->framerate;
    // Copied after opening, because the encoder makes its header data only then.
    avcodec_parameters_from_context(impl->stream->codecpar, enc);
    if (!impl->takesNv12()) {
        impl->staging.reset(av_frame_alloc());
        // Format and size have to be set first, as the buffer is sized from them.
        impl->staging->format = enc->pix_fmt;
        impl->staging->width = enc->width;
        impl->staging->height = enc->height;
        if (av_frame_get_buffer(impl->staging.get(), 0) < 0) {
            core::setError(error, "out of memory");
            return nullptr;
        }
    }
    av_dict_set(&impl->output->metadata, "creation_time",
                isoTime(options.creationTime.value_or(std::chrono::system_clock::now())).c_str(), 0);
    // The message names the path the caller asked for, not the partial one.
    if (const int r = avio_open(&impl->output->pb, impl->partialPath.c_str(), AVIO_FLAG_WRITE); r < 0) {
        core::setError(error, "cannot create the movie file \"" + path + "\" (" + av::errorText(r) + ")");
        return nullptr;
    }
    // There is no MovieWriter yet whose destructor would remove the file just created, so it is
    // discarded by hand.
    if (const int r = avformat_write_header(impl->output.get(), nullptr); r < 0) {
        core::setError(error, "cannot write the movie header (" + av::errorText(r) + ")");
        impl->discard();
        return nullptr;
    }
    return std::unique_ptr<MovieWriter>(new MovieWriter(std::move(impl)));
}

bool MovieWriter::append(const image::Frame& frame, std::string* error) {
    Impl& m = *impl_;
    if (m.finished) {
        core::setError(error, "the movie is already finished");
        return false;
    }
    // An empty text means that the frame can be used at the size the encoder was opened with.
    if (std::string p = image::frameProblem(frame, m.options.width, m.options.height); !p.empty()) {
        core::setError(error, p);
        return false;
    }
    // The movie starts at 0 whatever the first frame's time is. Until a frame has been accepted
    // this is set anew, so a refused first frame does not shift the later ones.
    if (m.frames == 0) m.firstTime = frame.time();
    const double offset = frame.time() - m.firstTime;
    // With a first frame at 10 s, one at 10.5 s gets 45000. A time that is not finite becomes -1,
    // which the next test refuses, as it does two times that round to the same tick.
    const int64_t pts = std::isfinite(offset) ? std::llround(offset * kTimeBase.den) : -1;
    if (pts <= m.lastPts) {
        core::setError(error,
                       "the frame time " + std::to_string(frame.time()) + " s is not after the previous frame's");
        return false;
    }

    av::FramePtr input(av_frame_alloc());
    AVFrame* f = input.get();
    if (m.takesNv12()) {
        // The encoder copies the planes when it keeps them; the frame's own buffers are used as they are.
        f->format = AV_PIX_FMT_NV12;
        f->width = frame.width();
        f->height = frame.height();
        // The cast is needed because AVFrame has no const plane pointers. No buffer reference is
        // attached, so freeing `input` leaves the caller's planes alone.
        f->data[0] = const_cast<uint8_t*>(frame.luma());
        f->data[1] = const_cast<uint8_t*>(frame.chroma());
        f->linesize[0] = frame.lumaRowBytes();
        f->linesize[1] = frame.chromaRowBytes();
    } else {
        // The encoder may still hold a reference to the previous picture. In that case the staging
        // frame gets a new buffer here, and the picture being encoded is not overwritten.
        if (av_frame_make_writable(m.staging.get()) < 0) {
            core::setError(error, "out of memory");
            return false;
        }
        AVFrame* s = m.staging.get();
        const int w = frame.width(), h = frame.height();
        // Video-range input is stretched to the full range these pictures are stored in; full-range luma
        // rows are copied as they are.
        const bool full = m.options.fullRange;
        // Maps 16 to 0 and 235 to 255; 126 becomes 128. Values outside the video range are
        // clamped.
        auto luma = [](uint8_t v) -> uint8_t { return uint8_t(std::clamp((int(v) - 16) * 255 / 219, 0, 255)); };
        // Stretches around the neutral 128, which stays put: 240 becomes 255 and 16 becomes 1, as
        // the division cuts towards zero.
        auto chroma = [full](uint8_t v) -> uint8_t {
            return full ? v : uint8_t(std::clamp(128 + (int(v) - 128) * 255 / 224, 0, 255));
        };
        // Goes row by row because the two pictures can have different row lengths in memory.
        for (int y = 0; y < h; ++y) {
            const uint8_t* in = frame.luma() + size_t(frame.lumaRowBytes()) * y;
            uint8_t* out = s->data[0] + size_t(s->linesize[0]) * y;
            if (full)
                std::memcpy(out, in, size_t(w));
            else
                for (int x = 0; x < w; ++x) out[x] = luma(in[x]);
        }
        // NV12 holds the two chroma values side by side, here split into separate planes. A row 4
        // pixels wide is Cb Cr Cb Cr and gives two bytes to each plane.
        for (int y = 0; y < h / 2; ++y) {
            const uint8_t* in = frame.chroma() + size_t(frame.chromaRowBytes()) * y;
            uint8_t* cb = s->data[1] + size_t(s->linesize[1]) * y;
            uint8_t* cr = s->data[2] + size_t(s->linesize[2]) * y;
            for (int x = 0; x < w / 2; ++x) {
                cb[x] = chroma(in[2 * x]);
                cr[x] = chroma(in[2 * x + 1]);
            }
        }
        // Shares the staging pixels instead of copying them; the time and the quality are set on
        // `f` alone.
        if (av_frame_ref(f, s) < 0) {
            core::setError(error, "out of memory");
            return false;
        }
        // With the QSCALE flag the quality travels with each frame, so setting it on the encoder
        // is not enough.
        f->quality = m.encoder->global_quality;
    }
    f->pts = pts;
    f->color_range = m.encoder->color_range;
    if (!m.encode(f, error)) return false;
    // Moved on only after encoding succeeded, so a failed frame is not counted and its time does
    // not hold back the next one.
    m.lastPts = pts;
    ++m.frames;
    return true;
}

bool MovieWriter::finish(std::string* error) {
    Impl& m = *impl_;
    if (m.finished) {
        core::setError(error, "the movie is already finished");
        return false;
    }
    // Set before the work, so a failed finish is final too: later calls are refused and the
    // destructor does not discard again.
    m.finished = true;
    if (m.frames == 0) {
        m.discard();
        core::setError(error, "the movie holds no frames");
        return false;
    }
    // Sending no frame makes the encoder give out what it still holds. This has to come before the
    // trailer, which is written from the packets the muxer has received.
    if (!m.encode(nullptr, error)) {
        m.discard();
        return false;
    }
    if (const int r = av_write_trailer(m.output.get()); r < 0) {
        core::setError(error, "finishing the movie failed (" + av::errorText(r) + ")");
        m.discard();
        return false;
    }
    // The output is let go before the file gets its final name.
    m.output.reset();
    std::error_code ec;
    // An earlier movie at the same path is replaced in this one step and stays untouched until
    // then.
    std::filesystem::rename(m.partialPath, m.path, ec);
    if (ec) {
        core::setError(error, "cannot move the movie to \"" + m.path + "\" (" + ec.message() + ")");
        m.discard();
        return false;
    }
    return true;
}

int MovieWriter::framesWritten() const { return impl_->frames; }

bool copyMovie(const std::string& from, const std::string& to, std::string* error) {
    namespace fs = std::filesystem;
    std::error_code ec;
    if (!fs::is_regular_file(from, ec)) {
        core::setError(error, "the movie \"" + from + "\" does not exist");
        return false;
    }
    const std::string partial = to + ".partial";
    // Overwriting clears away a partial file left by a copy that was broken off.
    fs::copy_file(from, partial, fs::copy_options::overwrite_existing, ec);
    // Renames only after a full copy. Both steps report through `ec`, so the one test below covers
    // them, and the cleanup uses another code to keep the reason for the message.
    if (!ec) fs::rename(partial, to, ec);
    if (ec) {
        std::error_code ignored;
        fs::remove(partial, ignored);
        core::setError(error, "cannot copy the movie to \"" + to + "\" (" + ec.message() + ")");
        return false;
    }
    return true;
}

// Carries the compressed packets over as they are, without decoding, so the pictures keep their
// quality; the container and the creation time are new.
bool remuxMovie(const std::string& from, const std::string& to, std::chrono::system_clock::time_point creationTime,
                std::string* error) {
    av::quietLogs();
    std::string why;
    av::FormatPtr input = av::openMovie(from, why);
    if (!input) {
        core::setError(error, why);
        return false;
    }
    AVFormatContext* raw = nullptr;
    if (const int r = avformat_alloc_output_context2(&raw, nullptr, "mov", to.c_str()); r < 0 || !raw) {
        core::setError(error, "cannot make a QuickTime movie (" + av::errorText(r) + ")");
        return false;
    }
    av::OutputPtr output(raw);
    // Input stream -> output stream, -1 for the streams left out.
    std::vector<int> map(input->nb_streams, -1);
    bool video = false;
    for (unsigned i = 0; i < input->nb_streams; ++i) {
        const AVStream* in = input->streams[i];
        if (in->disposition & AV_DISPOSITION_ATTACHED_PIC) continue;
        // Just a clear yes (1) counts; a stream the container cannot hold, or may not, is left
        // out.
        if (avformat_query_codec(output->oformat, in->codecpar->codec_id, FF_COMPLIANCE_NORMAL) != 1) continue;
        AVStream* out = avformat_new_stream(output.get(), nullptr);
        if (!out || avcodec_parameters_copy(out->codecpar, in->codecpar) < 0) {
            core::setError(error, "cannot copy the streams of \"" + from + "\"");
            return false;
        }
        // The tag belongs to the source container and may mean nothing in this one; 0 lets the
        // muxer pick its own.
        out->codecpar->codec_tag = 0;
        out->time_base = in->time_base;
        // With a video, a left-out and an audio stream the map is 0, -1, 1.
        map[i] = out->index;
        video = video || in->codecpar->codec_type == AVMEDIA_TYPE_VIDEO;
    }
    if (!video) {
        core::setError(error, "\"" + from + "\" has no video a QuickTime movie can hold");
        return false;
    }
    av_dict_set(&output->metadata, "creation_time", isoTime(creationTime).c_str(), 0);
    bool ok = false;
    if (const int r = avio_open(&output->pb, to.c_str(), AVIO_FLAG_WRITE); r < 0) {
        why = "cannot create \"" + to + "\" (" + av::errorText(r) + ")";
    } else if (const int h = avformat_write_header(output.get(), nullptr); h < 0) {
        why = "cannot write the movie header (" + av::errorText(h) + ")";
    } else {
        av::PacketPtr packet(av_packet_alloc());
        int r = 0;
        while ((r = av_read_frame(input.get(), packet.get())) >= 0) {
            // Some containers reveal streams only while being read. Their index lies beyond the
            // map, and their packets are skipped.
            const int target = packet->stream_index < int(map.size()) ? map[size_t(packet->stream_index)] : -1;
            if (target >= 0) {
                // Has to come before the index is replaced, since it finds the input's time base
                // by the old one.
                av_packet_rescale_ts(packet.get(), input->streams[packet->stream_index]->time_base,
                                     output->streams[target]->time_base);
                packet->stream_index = target;
                // The byte position in the source file has no meaning in the new one.
                packet->pos = -1;
                r = av_interleaved_write_frame(output.get(), packet.get());
                if (r < 0) break;
            }
            // Frees the packets that were skipped; a written one is already blank here.
            av_packet_unref(packet.get());
        }
        // A failed read and a failed write both end the loop with a negative `r`. Only the end of
        // the input leads on to the trailer.
        if (r < 0 && r != AVERROR_EOF) why = "cannot copy the movie's packets (" + av::errorText(r) + ")";
        else if (const int t = av_write_trailer(output.get()); t < 0) why = "cannot finish the movie (" + av::errorText(t) + ")";
        else ok = true;
    }
    // The output is let go before its file may be removed.
    output.reset();
    if (!ok) {
        std::error_code ignored;
        std::filesystem::remove(to, ignored);
        core::setError(error, why);
    }
    return ok;
}

}  // namespace media
