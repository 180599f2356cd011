#include "platform/capture/movie_file_camera.h"

#include <filesystem>
#include <vector>

#include "platform/capture/read_ahead.h"
#include "platform/capture/zoom.h"
#include "platform/core/log.h"
#include "platform/dispatch/clock.h"
#include "platform/dispatch/worker_pool.h"
#include "platform/media/movie_probe.h"
#include "platform/media/movie_reader.h"
#include "platform/text/plain_number.h"

namespace capture {

std::shared_ptr<MovieFileCamera> MovieFileCamera::open(const std::string& path, Role role, const Options& options,
                                                       std::string* error) {
    std::string why;
    const auto probe = media::MovieProbe::read(path, &why);
    if (!probe) {
        if (error) *error = "the movie cannot be read: " + why;  // the reason names the file
        return nullptr;
    }
    if (probe->videoTracks == 0 || probe->width <= 0 || probe->height <= 0) {
        if (error) *error = "the movie \"" + path + "\" holds no video";
        return nullptr;
    }
    // Scaled up to the preset, a picture of a few pixels shows nothing that could be seen to move:
    // played on, it would only give no result and no reason.
    if (probe->width < kMinimumSide || probe->height < kMinimumSide) {
        if (error)
            *error = "the movie \"" + path + "\" is " + std::to_string(probe->width) + " x " +
                     std::to_string(probe->height) + " pixels, too small a picture to measure in (at least " +
                     std::to_string(kMinimumSide) + " x " + std::to_string(kMinimumSide) + " is needed)";
        return nullptr;
    }
    if (probe->frameRate > kMaximumFrameRate) {
        if (error)
            *error = "the movie \"" + path + "\" states " + text::writeFixed(probe->frameRate, 0) +
                     " frames per second, more than a camera takes (at most " + text::writeFixed(kMaximumFrameRate, 0) +
                     ")";
        return nullptr;
    }
    return std::shared_ptr<MovieFileCamera>(new MovieFileCamera(path, role, options, *probe));
}

MovieFileCamera::MovieFileCamera(std::string path, Role role, const Options& options, const media::MovieProbe& probe)
    : Camera(path, "Movie " + std::filesystem::path(path).filename().string(), role),
      path_(std::move(path)),
      options_(options),
      probe_(probe),
      rate_(probe.frameRate > 0 ? probe.frameRate : 30) {
    const double rate = rate_;
    Format f;  // frames arrive as the preset, whatever the movie's size
    f.width = image::Frame::kWidth;
    f.height = image::Frame::kHeight;
    f.pixelFormat = PixelFormat::nv12;
    f.rates = {{rate, rate}};
    f.fieldOfView = presetViewAngle(options.fieldOfView, probe.width, probe.height);
    f.maxZoom = 4;
    f.minExposure = f.maxExposure = 1 / rate;  // what the movie was taken with is unknown
    f.minISO = f.maxISO = 100;
    setFormats({f}, 0, 1 / rate);
    setExposureState(false, 0, 0);
}

MovieFileCamera::~MovieFileCamera() { stop(); }

std::string MovieFileCamera::applyFormat(const Format&, double) { return {}; }

std::string MovieFileCamera::applyFrameDuration(double) { return {}; }  // only the movie's own rate is offered

std::string MovieFileCamera::startStreaming() {
    pacer_.reset();
    played_ = 0;
    retimed_ = 0;
    finished_ = false;
    thread_ = std::thread([this] { run(); });
    return {};
}

void MovieFileCamera::stopStreaming() {
    pacer_.stop();
    if (thread_.joinable()) thread_.join();
}

void MovieFileCamera::run() {
    dispatch::nameThisThread("movie camera");
    play();
    finished_ = true;
}

void MovieFileCamera::play() {
    const double base = options_.startTime > 0 ? options_.startTime : dispatch::monotonicNow();
    double offset = 0;  // added to movie times: grows by one pass per loop
    for (;;) {
        std::string why;
        media::MovieReader::Options reading;
        reading.decoderThreads = options_.decoderThreads;
        auto reader = media::MovieReader::open(path_, reading, &why);
        if (!reader) {
            fail("the movie cannot be read: " + why, false);  // the reason names the file
            return;
        }
        ReadAhead frames(std::move(reader));  // decoding overlaps the delivery of the frame before
        std::optional<double> first, last, previous;
        double step = 1 / rate_;
        int retimed = 0;
        while (image::FramePtr frame = frames.next()) {
            double movieTime = frame->time();
            // A frame stamped no later than the one before would reach the measurement as no time
            // passing: it follows its predecessor at the movie's stated rate, or, when the movie
            // states none, the movie is not played on.
            if (previous && movieTime <= *previous) {
                if (probe_.frameRate <= 0) {
                    fail("movie " + path_ + ": the frame after " + std::to_string(*previous) +
                             " s is stamped no later than it and the movie states no frame rate; it is not "
                             "played on",
                         false);
                    return;
                }
                movieTime = *previous + 1 / probe_.frameRate;
                if (retimed++ == 0)
                    qlog::line("movie " + path_ + ": frame times stop increasing after " +
                               std::to_string(*previous) + " s; such frames are timed by the movie's rate of " +
                               std::to_string(probe_.frameRate) + " frames per second");
                retimed_.fetch_add(1);
            }
            if (!first) first = movieTime;
            if (previous && movieTime > *previous) step = movieTime - *previous;
            previous = movieTime;
            last = movieTime;
            const double time = base + offset + (movieTime - *first);
            if (options_.lossless ? pacer_.stopped() : !pacer_.waitUntil(time)) return;
            deliver(image::Frame::retimed(*frame, time, frameMetadata()));
            played_.fetch_add(1);
        }
        if (std::string why; frames.status(&why) == media::MovieReader::Status::failed) {
            fail("movie " + path_ + " cannot be read: " + why, false);
            return;
        }
        if (!first) {
            fail("movie " + path_ + " holds no frame", false);
            return;
        }
        if (!options_.loop || pacer_.stopped()) return;
        offset += *last - *first + step;  // the next pass starts one frame after this one ended
    }
}

}  // namespace capture
