#pragma once
// Reads the frames of a time range of a movie's first video track, in presentation order, with
// the presentation times the file stores. The first frame delivered is the one that covers the
// start time (the last frame whose time is at or before it); the last is the last frame whose
// time lies before the end of the range.
//
// One thread reads (open, next...); cancel(), status() may be called from any other thread.
#include <atomic>
#include <memory>
#include <optional>
#include <string>

#include "platform/image/bgra_image.h"
#include "platform/image/frame.h"
#include "platform/media/decoded_frame.h"

namespace media {

class MovieReader {
public:
    enum class Status { reading, completed, cancelled, failed };

    struct Options {
        double start = 0;                // seconds on the movie's timeline
        std::optional<double> duration;  // none: to the end of the movie
        bool nv12FullRange = true;       // range of the NV12 frames nextFrame() delivers
        // Decoder threads; 0 = as many as FFmpeg chooses. Its threads are invisible to the thread
        // sanitizer, so the default is one.
        int decoderThreads = 1;
    };

    // nullptr with a clear text in *error when the file cannot be read or holds no video track.
    static std::unique_ptr<MovieReader> open(const std::string& path, const Options& options,
                                             std::string* error = nullptr);
    ~MovieReader();
    MovieReader(const MovieReader&) = delete;
    MovieReader& operator=(const MovieReader&) = delete;

    // The next frame of the range, as BGRA or as NV12 (Frame::time() is the movie time).
    // nullopt / nullptr when there is none; status() then tells why. Corrupt packets the decoder
    // can skip are skipped; an error that stops decoding ends reading with Status::failed.
    std::optional<image::BgraImage> nextImage();
    image::FramePtr nextFrame();
    // Passes over the next frame without converting its pixels: its presentation time, or nullopt
    // as above.
    std::optional<double> skipFrame();
    // The next frame before its conversion to NV12 (in the range the options ask for), so that an
    // Nv12Converter on another thread can convert it while the decoder goes on.
    std::unique_ptr<DecodedFrame> nextDecoded();

    // Stops reading: the next call of next...() delivers nothing and status() is cancelled.
    void cancel();
    // How reading stands; when it failed, *error says why.
    Status status(std::string* error = nullptr) const;

    // Of the track being read.
    int width() const;
    int height() const;
    double frameRate() const;  // nominal
    double duration() const;   // seconds

    struct Impl;

private:
    explicit MovieReader(std::unique_ptr<Impl> impl);
    std::unique_ptr<Impl> impl_;
};

}  // namespace media
