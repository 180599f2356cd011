/*
 * Delivers the frames of a time range one after another. Each of the next and skip calls first
 * runs advance, which positions the decoder on first use, later takes the frame decoded ahead or a
 * new one, checks the end of the range and leaves the frame in `current` to be converted, timed or
 * handed over. Other threads touch just the cancel flag and the status, both atomic, and the error
 * text, which has a mutex.
 */
#include "platform/media/movie_reader.h"

#include <mutex>

#include "platform/media/video_decoder.h"

namespace media {

struct MovieReader::Impl {
    std::unique_ptr<VideoDecoder> decoder;
    Options options;
    int64_t startTicks = 0;
    // The end is exclusive; without a value reading goes on to the end of the movie.
    std::optional<int64_t> endTicks;
    bool positioned = false;
    // The end is not tested for the first frame, so a range of length 0 still delivers the frame
    // that covers its start.
    bool deliveredAny = false;
    av::FramePtr pending;  // decoded ahead while looking for the frame that covers the start
    av::FramePtr current;
    Nv12Converter converter;  // for nextFrame()
    std::atomic<bool> cancelRequested{false};
    std::atomic<Status> status{Status::reading};
    mutable std::mutex errorMutex;
    std::string errorText;

    // The text is stored before the status changes, so a thread that sees `failed` also finds the
    // reason.
    void fail(const std::string& why) {
        {
            std::lock_guard lock(errorMutex);
            errorText = why;
        }
        status = Status::failed;
    }

    // Decodes up to the frame that covers the start time and leaves it in `current`, the frame
    // after it (when already decoded) in `pending`. A key frame found by seeking can lie after
    // the start when frames are reordered; then the search starts further back.
    bool position() {
        // Set before the work, so that positioning is tried once, whatever comes of it.
        positioned = true;
        std::string why;
        const double length = decoder->duration();
        // `current` stays empty, which advance turns into `completed`. A length of 0 or less says
        // nothing about the end, so the test is passed over.
        if (length > 0 && options.start >= length) return true;  // after the last frame: nothing
        const int64_t first = decoder->firstTicks();
        double back = 0;
        for (int attempt = 0;; ++attempt) {
            if (startTicks > first) {
                // The first four attempts go 0, 1, 4 and 16 seconds back from the start; the fifth
                // goes to before the first frame, where there is nothing earlier to find.
                const int64_t target = attempt < 4 ? decoder->toTicks(options.start - back) : first - 1;
                if (!decoder->seek(target, why)) {
                    fail(why);
                    return false;
                }
            }
            bool covered = false;
            if (decodeTo(covered, why) == VideoDecoder::Result::failed) {
                fail(why);
                return false;
            }
            // After the fifth attempt an uncovered start is accepted, and the first frame found
            // after it is delivered.
            if (covered || startTicks <= first || attempt >= 4) return true;
            back = back == 0 ? 1 : back * 4;
        }
    }

    // Decodes frames until one lies after the start: the last one at or before it goes to
    // `current`, the one after to `pending`. Without a frame at or before the start the first
    // frame found becomes `current` and `covered` stays false.
    VideoDecoder::Result decodeTo(bool& covered, std::string& why) {
        av::FramePtr held;
        current.reset();
        pending.reset();
        for (;;) {
            av::FramePtr f(av_frame_alloc());
            const VideoDecoder::Result r = decoder->next(f.get(), why);
            if (r != VideoDecoder::Result::frame) {
                // When the movie ends here, the held frame is its last one and still covers the
                // start.
                covered = held != nullptr;
                current = std::move(held);
                return r;
            }
            if (decoder->ticks(f.get()) <= startTicks) {
                held = std::move(f);
                continue;
            }
            covered = held != nullptr;
            if (held) {
                current = std::move(held);
                pending = std::move(f);
            } else {
                current = std::move(f);
            }
            return VideoDecoder::Result::frame;
        }
    }

    // The next frame of the range in `current`, or false with the status set.
    bool advance() {
        // The flag is looked at once per frame, so a cancel during decoding takes effect at the
        // next call.
        if (cancelRequested) {
            status = Status::cancelled;
            return false;
        }
        if (status != Status::reading) return false;
        if (!positioned) {
            if (!position()) return false;
        } else if (pending) {
            current = std::move(pending);
        } else {
            // A new frame is needed, because nextDecoded may have given the previous one away.
            current.reset(av_frame_alloc());
            std::string why;
            const VideoDecoder::Result r = decoder->next(current.get(), why);
            if (r == VideoDecoder::Result::failed) {
                fail(why);
                return false;
            }
            if (r == VideoDecoder::Result::end) current.reset();
        }
        // For a range from 1 s to 3 s a frame at 2.9 s is delivered, and one at 3 s ends the
        // reading. An empty `current` means that the decoder has no more.
        if (!current || (deliveredAny && endTicks && decoder->ticks(current.get()) >= *endTicks)) {
            current.reset();
            pending.reset();
            status = Status::completed;
            return false;
        }
        deliveredAny = true;
        return true;
    }
};

MovieReader::MovieReader(std::unique_ptr<Impl> impl) : impl_(std::move(impl)) {}
MovieReader::~MovieReader() = default;

std::unique_ptr<MovieReader> MovieReader::open(const std::string& path, const Options& options, std::string* error) {
    std::string why;
    auto decoder = VideoDecoder::open(path, why, options.decoderThreads);
    if (!decoder) {
        if (error) *error = why;
        return nullptr;
    }
    auto impl = std::make_unique<Impl>();
    impl->options = options;
    impl->startTicks = decoder->toTicks(options.start);
    // A negative duration counts as 0, which leaves one frame at most.
    if (options.duration) impl->endTicks = decoder->toTicks(options.start + std::max(0.0, *options.duration));
    impl->decoder = std::move(decoder);
    return std::unique_ptr<MovieReader>(new MovieReader(std::move(impl)));
}

std::optional<image::BgraImage> MovieReader::nextImage() {
    if (!impl_->advance()) return std::nullopt;
    image::BgraImage out;
    std::string why;
    if (!impl_->decoder->toBgra(impl_->current.get(), out, why)) {
        // A failed conversion also ends the reading, since advance refuses once the status is no
        // longer `reading`.
        impl_->fail(why);
        return std::nullopt;
    }
    return out;
}

image::FramePtr MovieReader::nextFrame() {
    if (!impl_->advance()) return nullptr;
    std::string why;
    const double time = impl_->decoder->seconds(impl_->decoder->ticks(impl_->current.get()));
    image::FramePtr f = impl_->converter.convert(impl_->current.get(), time, impl_->options.nv12FullRange, why);
    if (!f) impl_->fail(why);
    return f;
}

std::optional<double> MovieReader::skipFrame() {
    if (!impl_->advance()) return std::nullopt;
    return impl_->decoder->seconds(impl_->decoder->ticks(impl_->current.get()));
}

std::unique_ptr<DecodedFrame> MovieReader::nextDecoded() {
    if (!impl_->advance()) return nullptr;
    const double time = impl_->decoder->seconds(impl_->decoder->ticks(impl_->current.get()));
    // release() passes ownership to the DecodedFrame, which frees the picture. `current` is then
    // empty until the next advance fills it.
    return std::make_unique<DecodedFrame>(impl_->current.release(), time, impl_->options.nv12FullRange);
}

void MovieReader::cancel() { impl_->cancelRequested = true; }

MovieReader::Status MovieReader::status(std::string* error) const {
    // Reports the cancel at once, even before the reading thread has noticed the flag.
    if (impl_->cancelRequested && impl_->status == Status::reading) return Status::cancelled;
    const Status status = impl_->status;
    if (error != nullptr && status == Status::failed) {
        std::lock_guard lock(impl_->errorMutex);
        *error = impl_->errorText;
    }
    return status;
}

int MovieReader::width() const { return impl_->decoder->width(); }
int MovieReader::height() const { return impl_->decoder->height(); }
double MovieReader::frameRate() const { return impl_->decoder->frameRate(); }
double MovieReader::duration() const { return impl_->decoder->duration(); }

}  // namespace media
