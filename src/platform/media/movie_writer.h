#pragma once
// Writes NV12 frames into a QuickTime movie (.mov) with the frames' own capture times as
// presentation times: a frame's movie time is its Frame::time() less the first frame's, kept on a
// fine time base, so an uneven or interrupted capture plays back exactly as it was taken. The file
// is written under a temporary name beside the target and appears under its name only on finish().
//
// Used from one thread.
#include <chrono>
#include <memory>
#include <optional>
#include <string>

#include "platform/image/frame.h"

namespace media {

class MovieWriter {
public:
    enum class Codec { automatic, h264, mjpeg };  // automatic: h264 where the encoder exists

    struct Options {
        int width = image::Frame::kWidth;
        int height = image::Frame::kHeight;
        double frameRate = 30;  // nominal rate stored in the file and used for encoder pacing
        Codec codec = Codec::automatic;
        int quality = 80;       // 1 (smallest) .. 100 (best)
        bool fullRange = true;  // range of the NV12 frames handed to append()
        // H.264 encoder threads. Each thread encodes its own slice of the picture, so a fixed
        // number makes the same frames into the same movie on every machine; 0 takes as many as
        // the machine's processors suggest (faster, but the movie then depends on the machine).
        int encoderThreads = 4;
        // Written as the movie's creation time; the time of create() when unset.
        std::optional<std::chrono::system_clock::time_point> creationTime;
    };

    static bool h264Available();

    // nullptr with a clear text in *error when the size is not a valid NV12 size, the encoder is
    // missing or the file cannot be created.
    static std::unique_ptr<MovieWriter> create(const std::string& path, const Options& options,
                                               std::string* error = nullptr);
    ~MovieWriter();  // without finish(): the partial file is removed
    MovieWriter(const MovieWriter&) = delete;
    MovieWriter& operator=(const MovieWriter&) = delete;

    // False with a clear text in *error for a frame without pixels, of another size, with short
    // rows, or whose time is not later than the previous frame's; the movie stays usable.
    bool append(const image::Frame& frame, std::string* error = nullptr);
    // Flushes the encoder and closes the file. False when nothing was appended or writing failed.
    bool finish(std::string* error = nullptr);

    int framesWritten() const;

    struct Impl;

private:
    explicit MovieWriter(std::unique_ptr<Impl> impl);
    std::unique_ptr<Impl> impl_;
};

// Saving a movie keeps its packets as they are: the file is copied to a temporary name beside
// `to` and renamed. False with a clear text in *error when reading or writing fails.
bool copyMovie(const std::string& from, const std::string& to, std::string* error = nullptr);

// The movie's packets as they are, rewrapped into a QuickTime movie at `to` that states
// `creationTime` (for a movie that does not say when it was taken). Streams a QuickTime movie
// cannot hold are left out. False with a clear text in *error when no video stream can be kept or
// reading or writing fails; nothing is left at `to` then.
bool remuxMovie(const std::string& from, const std::string& to, std::chrono::system_clock::time_point creationTime,
                std::string* error = nullptr);

}  // namespace media
