/*
 * Feeds a movie's packets to a codec and hands out its frames, each stamped with a time in the
 * stream's own ticks, which can then be turned into seconds or a BGRA picture. open() sets up the
 * stream, codec and packet that reading and seeking work on. next() and seek() share flushed_ and
 * lastTicks_: the latter is the time of the last delivered frame, used both to fill in a missing
 * time and to judge whether the data stopped too early.
 */
#include "platform/media/video_decoder.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <limits>
#include <vector>

namespace media {
namespace {

std::string secondsText(double seconds) {
    char buf[32];
    const auto [end, ec] = std::to_chars(buf, buf + sizeof buf, seconds, std::chars_format::fixed, 2);
    return ec == std::errc() ? std::string(buf, end) + " s" : std::string("?");
}

}  // namespace

std::unique_ptr<VideoDecoder> VideoDecoder::open(const std::string& path, std::string& error, int threads) {
    std::unique_ptr<VideoDecoder> d(new VideoDecoder);
    d->format_ = av::openMovie(path, error);
    if (!d->format_) return nullptr;
    const int index = av::firstVideoStream(d->format_.get());
    if (index < 0) {
        error = "\"" + path + "\" holds no video track";
        return nullptr;
    }
    d->stream_ = d->format_->streams[index];
    // Only the video track is read; the demuxer drops the packets of every other stream.
    for (unsigned i = 0; i < d->format_->nb_streams; ++i)
        if (int(i) != index) d->format_->streams[i]->discard = AVDISCARD_ALL;
    d->codec_ = av::openDecoder(d->stream_, error, threads);
    if (!d->codec_) return nullptr;
    // width() and height() read the codec's values, so a decoder that open() returns starts with
    // positive ones.
    if (d->codec_->width <= 0 || d->codec_->height <= 0) {
        error = "the video track of \"" + path + "\" has no picture size";
        return nullptr;
    }
    d->packet_.reset(av_packet_alloc());
    return d;
}

VideoDecoder::Result VideoDecoder::next(AVFrame* out, std::string& error) {
    // Frames already in the decoder are taken before another packet is read, because one packet
    // may yield no frame at once and reordering can hold several back.
    for (;;) {
        int r = avcodec_receive_frame(codec_.get(), out);
        if (r == 0) {
            // A frame without any time follows its predecessor at the nominal rate.
            int64_t t = av::frameTicks(out);
            // With a time base of 1/600 at 30 frames a second, a frame without a time after tick
            // 400 gets 420. The minimum of 1 keeps time advancing when a tick is longer than a
            // frame.
            if (t == AV_NOPTS_VALUE) {
                const double rate = frameRate() > 0 ? frameRate() : 30;
                t = lastTicks_ == AV_NOPTS_VALUE ? firstTicks() : lastTicks_ + std::max<int64_t>(1, toTicks(1 / rate) - toTicks(0));
            }
            // Stored in the frame itself, where ticks() and toBgra() look for it.
            out->best_effort_timestamp = t;
            lastTicks_ = t;
            return Result::frame;
        }
        if (r == AVERROR_EOF) return endOfData(error);
        if (r != AVERROR(EAGAIN) && r != AVERROR_INVALIDDATA) {
            error = "decoding failed (" + av::errorText(r) + ")";
            return Result::failed;
        }
        if (flushed_) return endOfData(error);
        r = av_read_frame(format_.get(), packet_.get());
        if (r == AVERROR_EOF) {
            flushed_ = true;
            // A null packet starts draining: the loop then collects the frames the decoder still
            // held until it reports AVERROR_EOF.
            avcodec_send_packet(codec_.get(), nullptr);
            continue;
        }
        if (r < 0) {
            error = "reading the movie failed (" + av::errorText(r) + ")";
            return Result::failed;
        }
        if (packet_->stream_index == stream_->index) {
            r = avcodec_send_packet(codec_.get(), packet_.get());
            if (r < 0 && r != AVERROR_INVALIDDATA && r != AVERROR(EAGAIN)) {
                av_packet_unref(packet_.get());
                error = "decoding failed (" + av::errorText(r) + ")";
                return Result::failed;
            }
        }
        // Releases the packet's data before the next read overwrites the reference, also for
        // packets that were not sent.
        av_packet_unref(packet_.get());
    }
}

VideoDecoder::Result VideoDecoder::endOfData(std::string& error) const {
    if (lastTicks_ == AV_NOPTS_VALUE) return Result::end;
    error = endsEarly(lastTicks_);
    return error.empty() ? Result::end : Result::failed;
}

std::string VideoDecoder::endsEarly(int64_t lastTicks) const {
    // A file cut short keeps the index of its whole length (when the index comes first) and its
    // data simply stops: more than a few frames missing before the stated end is not the end.
    const int64_t stated = stream_->duration;
    if (stated == AV_NOPTS_VALUE || stated <= 0) return {};
    const double step = 1 / (frameRate() > 0 ? frameRate() : 30);
    const double last = seconds(lastTicks), end = seconds(firstTicks() + stated);
    // A frame's time is its start, so even a whole movie stops about one step short. The allowance
    // is 0.1 s at 30 frames a second and 0.3 s at 10.
    if (end - last <= std::max(3 * step, 0.1)) return {};
    return "the movie ends early: its frames stop at " + secondsText(last) + ", though it says it lasts until " +
           secondsText(end);
}

bool VideoDecoder::seek(int64_t ticks, std::string& error) {
    const int r = av_seek_frame(format_.get(), stream_->index, ticks, AVSEEK_FLAG_BACKWARD);
    if (r < 0) {
        error = "seeking in the movie failed (" + av::errorText(r) + ")";
        return false;
    }
    // Drops frames from the old position and ends draining, so flushed_ must be cleared along with
    // it.
    avcodec_flush_buffers(codec_.get());
    flushed_ = false;
    lastTicks_ = AV_NOPTS_VALUE;
    return true;
}

int64_t VideoDecoder::ticks(const AVFrame* frame) const { return frame->best_effort_timestamp; }

double VideoDecoder::seconds(int64_t t) const {
    return double(t) * stream_->time_base.num / stream_->time_base.den;
}

int64_t VideoDecoder::toTicks(double s) const {
    // The small addition keeps a product such as 19.9999999 from falling to tick 19.
    const double t = std::floor(s * stream_->time_base.den / stream_->time_base.num + 1e-6);
    // Written negated so that NaN lands here too; casting it or an out-of-range value would be
    // undefined. Half the limit leaves room for later tick arithmetic.
    if (!(t > -9e18)) return std::numeric_limits<int64_t>::min() / 2;
    if (!(t < 9e18)) return std::numeric_limits<int64_t>::max() / 2;
    return static_cast<int64_t>(t);
}

int64_t VideoDecoder::firstTicks() const {
    return stream_->start_time != AV_NOPTS_VALUE ? stream_->start_time : 0;
}

double VideoDecoder::frameRate() const { return av::frameRateOf(stream_); }
double VideoDecoder::duration() const { return av::durationOf(format_.get(), stream_); }

bool VideoDecoder::toBgra(const AVFrame* frame, image::BgraImage& out, std::string& error) {
    // The caller's buffer is reused while the size matches. The size comes from the frame, as it
    // can change within a stream.
    if (out.width != frame->width || out.height != frame->height || !out.valid()) {
        auto fresh = image::BgraImage::make(frame->width, frame->height);
        if (!fresh) {
            error = "the movie's picture size is not usable";
            return false;
        }
        out = std::move(*fresh);
    }
    out.time = seconds(ticks(frame));
    uint8_t* planes[2] = {out.pixels.data(), nullptr};
    const int strides[2] = {out.rowBytes, 0};
    return scaler_.convert(frame, AV_PIX_FMT_BGRA, true, planes, strides, error);
}

}  // namespace media
