/*
 * Shows single movie frames by their place in a sorted list of presentation times. Opening reads
 * the packets once to build that list, rewinds the decoder and shows frame 0; later seeks and
 * steps turn a time or a count into an index and go through the same decoding routine. That
 * routine goes on from the decoder's last frame or seeks to before the target, so the decoder
 * position it leaves behind decides what the next call costs.
 */
#include "platform/media/frame_player.h"

#include <algorithm>

#include "platform/core/error_out.h"
#include "platform/media/video_decoder.h"

namespace media {

namespace {
// Stepping forward by up to this many frames decodes on from the shown frame instead of seeking.
constexpr int kDecodeAheadLimit = 48;
}  // namespace

struct FramePlayer::Impl {
    std::unique_ptr<VideoDecoder> decoder;
    std::vector<int64_t> ticks;    // every frame's presentation time, ascending
    std::vector<double> times;     // the same in seconds
    int index = -1;                // shown frame
    int64_t decodedTicks = AV_NOPTS_VALUE;  // the decoder's last frame; it continues after it
    long decodedCount = 0;
    image::BgraImage image;
    std::string error;

    // Lists the frames' times from the packets, without decoding.
    bool buildIndex(std::string& why) {
        // This reads from the decoder's own container, so it uses up the packets and has to run
        // before decoding starts.
        AVFormatContext* fmt = decoder->format();
        av::PacketPtr pkt(av_packet_alloc());
        for (;;) {
            const int r = av_read_frame(fmt, pkt.get());
            if (r == AVERROR_EOF) break;
            if (r < 0) {
                why = "reading the movie failed (" + av::errorText(r) + ")";
                return false;
            }
            if (pkt->stream_index == decoder->stream()->index && !(pkt->flags & AV_PKT_FLAG_DISCARD)) {
                // Packets without a presentation time are listed by their decoding time; those
                // with neither are left out.
                const int64_t t = pkt->pts != AV_NOPTS_VALUE ? pkt->pts : pkt->dts;
                if (t != AV_NOPTS_VALUE) ticks.push_back(t);
            }
            av_packet_unref(pkt.get());
        }
        // Packets arrive in decoding order, so times such as 0, 3, 1, 2 need sorting. Without
        // duplicates the list ascends strictly, and a time belongs to one index.
        std::sort(ticks.begin(), ticks.end());
        ticks.erase(std::unique(ticks.begin(), ticks.end()), ticks.end());
        if (ticks.empty()) {
            why = "the movie holds no video frames";
            return false;
        }
        for (int64_t t : ticks) times.push_back(decoder->seconds(t));
        // The loop above left the container at its end; this goes back to before the first frame.
        return decoder->seek(decoder->firstTicks() - 1, why);
    }

    // Decodes frame i into `image`. The decoder goes on from its last frame when frame i lies a
    // little ahead, else it restarts at the key frame before i.
    bool show(int i) {
        const int64_t target = ticks[size_t(i)];
        // The index of the frame after the last decoded one. With frame 10 decoded it is 11: frame
        // 58 lies 47 further and is decoded on to, frame 59 lies 48 further and is sought.
        const long decodedIndex = std::upper_bound(ticks.begin(), ticks.end(), decodedTicks) - ticks.begin();
        bool ahead = decodedTicks != AV_NOPTS_VALUE && target > decodedTicks && i - decodedIndex < kDecodeAheadLimit;
        std::string why;
        av::FramePtr last;
        // A key frame found by seeking can lie after the target when frames are reordered; then
        // the search starts further back.
        for (double back = 0; !last && back <= 16; back = back == 0 ? 1 : back * 4) {
            // The tries start 0, 1, 4 and 16 seconds before the target. When decoding on, the
            // first try skips the seek, and a later one falls back to seeking.
            if (!ahead && !decoder->seek(decoder->toTicks(times[size_t(i)] - back), why)) return failed(why);
            ahead = false;
            av::FramePtr frame(av_frame_alloc());
            for (;;) {
                const VideoDecoder::Result r = decoder->next(frame.get(), why);
                if (r == VideoDecoder::Result::failed) return failed(why);
                if (r == VideoDecoder::Result::end) break;
                ++decodedCount;
                decodedTicks = decoder->ticks(frame.get());
                // This frame is past the target and is dropped. `last` then holds the nearest
                // earlier frame, and `decodedTicks` records how far the decoder really went, so
                // asking for the dropped frame next causes a seek.
                if (decodedTicks > target) break;
                last = std::move(frame);
                frame.reset(av_frame_alloc());
                if (decodedTicks == target) break;
            }
        }
        if (!last) return failed("the frame at " + std::to_string(times[size_t(i)]) + " s cannot be decoded");
        if (!decoder->toBgra(last.get(), image, why)) return failed(why);
        const int64_t shown = decoder->ticks(last.get());
        // The index follows the frame really decoded, which can be an earlier one than frame i.
        index = std::max(int(std::upper_bound(ticks.begin(), ticks.end(), shown) - ticks.begin()) - 1, 0);
        error.clear();
        return true;
    }

    // `index` stays as it was, and without a known position the next show has to seek.
    bool failed(const std::string& why) {
        error = why;
        decodedTicks = AV_NOPTS_VALUE;  // the decoder's position is unknown now
        return false;
    }
};

FramePlayer::FramePlayer(std::unique_ptr<Impl> impl) : impl_(std::move(impl)) {}
FramePlayer::~FramePlayer() = default;

std::unique_ptr<FramePlayer> FramePlayer::open(const std::string& path, std::string* error) {
    std::string why;
    auto impl = std::make_unique<Impl>();
    impl->decoder = VideoDecoder::open(path, why);
    if (!impl->decoder || !impl->buildIndex(why)) {
        if (error) *error = why;
        return nullptr;
    }
    if (!impl->show(0)) {
        if (error) *error = impl->error;
        return nullptr;
    }
    return std::unique_ptr<FramePlayer>(new FramePlayer(std::move(impl)));
}

bool FramePlayer::seek(double t, std::string* error) {
    const auto& ts = impl_->times;
    // The small tolerance finds a frame whose time was rounded just above t. With times 0, 0.04
    // and 0.08, t = 0.05 gives index 1; a t before the first frame gives -1, raised to 0 below.
    const int i = int(std::upper_bound(ts.begin(), ts.end(), t + 1e-9) - ts.begin()) - 1;
    if (impl_->show(std::max(i, 0))) return true;
    core::setError(error, impl_->error);
    return false;
}

bool FramePlayer::canStep(int n) const {
    if (n > 0) return impl_->index + 1 < int(impl_->ticks.size());
    if (n < 0) return impl_->index > 0;
    return true;
}

bool FramePlayer::step(int n, std::string* error) {
    if (!canStep(n)) return false;
    const int last = int(impl_->ticks.size()) - 1;
    // A step that goes too far is cut short: from index 3, -10 leads to 0. A step of 0 decodes the
    // shown frame again.
    const long target = std::clamp<long>(long(impl_->index) + n, 0, last);
    if (impl_->show(int(target))) return true;
    core::setError(error, impl_->error);
    return false;
}

double FramePlayer::currentTime() const { return impl_->image.time; }
int FramePlayer::currentIndex() const { return impl_->index; }
const image::BgraImage& FramePlayer::image() const { return impl_->image; }
const std::vector<double>& FramePlayer::frameTimes() const { return impl_->times; }
int FramePlayer::width() const { return impl_->decoder->width(); }
int FramePlayer::height() const { return impl_->decoder->height(); }
double FramePlayer::frameRate() const { return impl_->decoder->frameRate(); }
double FramePlayer::duration() const { return impl_->decoder->duration(); }
// An opened player has at least one time in the list, since buildIndex fails on an empty one, so
// back() is valid.
std::string FramePlayer::endsEarly() const { return impl_->decoder->endsEarly(impl_->ticks.back()); }
long FramePlayer::decodedFrames() const { return impl_->decodedCount; }

}  // namespace media
