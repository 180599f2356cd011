#pragma once
// A movie file played as a live camera: frames arrive at the movie's own frame times, moved onto the
// monotonic clock, and the movie loops with its timeline continuing. The default camera where no
// device is configured or present (the built-in demo clip). A movie of another size arrives scaled
// to 1280 x 720 with its aspect kept.
#include <atomic>
#include <thread>

#include "platform/capture/camera.h"
#include "platform/capture/frame_pacer.h"
#include "platform/media/movie_probe.h"

namespace capture {

class MovieFileCamera final : public Camera {
public:
    struct Options {
        double fieldOfView = 60;  // degrees: the horizontal view angle of the movie's own picture
        bool loop = true;
        // Wait for the consumer instead of real time and dropping: every frame arrives (replays, tests).
        bool lossless = false;
        double startTime = 0;     // the first frame's time; 0 = the monotonic clock at start
        int decoderThreads = 1;   // 0 = as many as the decoder chooses (replays that must be fast)
    };

    static constexpr int kMinimumSide = 16;  // pixels; a smaller movie picture is refused
    // Frames per second; a movie stating more is refused: no camera takes them, and its frame times
    // would turn a track of a few pixels into thousands of metres a second.
    static constexpr double kMaximumFrameRate = 2000;

    // nullptr with a clear reason when the file cannot be read, holds no video or its picture is
    // smaller than kMinimumSide either way.
    static std::shared_ptr<MovieFileCamera> open(const std::string& path, Role role, const Options& options,
                                                 std::string* error = nullptr);
    ~MovieFileCamera() override;

    const std::string& path() const { return path_; }
    const media::MovieProbe& probe() const { return probe_; }  // what the movie said of itself when opened
    bool waitsForConsumer() const override { return options_.lossless; }
    // Frames handed on since the last start, and whether playing has ended since (the movie's end
    // without looping, a failure or a stop): then no frame follows. Any thread.
    uint64_t framesPlayed() const { return played_.load(); }
    bool finished() const { return finished_.load(); }
    // Frames since the last start whose stamped time did not increase, played at the movie's
    // stated rate instead (said once per pass in the log). Any thread.
    uint64_t framesRetimed() const { return retimed_.load(); }

protected:
    std::string applyFormat(const Format& format, double frameDuration) override;
    std::string applyFrameDuration(double frameDuration) override;
    std::string startStreaming() override;
    void stopStreaming() override;

private:
    MovieFileCamera(std::string path, Role role, const Options& options, const media::MovieProbe& probe);
    void run();
    void play();

    std::string path_;
    Options options_;
    media::MovieProbe probe_;
    double rate_;
    FramePacer pacer_;
    std::thread thread_;
    std::atomic<uint64_t> played_{0};
    std::atomic<uint64_t> retimed_{0};
    std::atomic<bool> finished_{false};
};

}  // namespace capture
