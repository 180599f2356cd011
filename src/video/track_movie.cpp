#include "video/track_movie.h"

#include <cmath>

#include "platform/capture/read_ahead.h"
#include "platform/core/log.h"
#include "platform/image/codec.h"
#include "platform/image/convert.h"
#include "platform/media/movie_reader.h"
#include "platform/store/atomic_file.h"
#include "platform/store/user_defaults.h"
#include "video/movie_checks.h"

namespace video {
namespace {

constexpr double kEndMargin = 3.0 / 30.0;  // without an out point, tracking stops this much before the end
constexpr size_t kFramesAhead = 4;         // decoded ahead of the tracker

// Writes the mid frame; false when it could not be written (a later frame may try again).
bool storeMidFrame(const image::Frame& frame, const std::filesystem::path& dir) {
    std::string why;
    const auto picture = image::toBgra(frame, image::YuvRange::full, &why);
    const auto jpeg = picture ? image::encodeJpeg(*picture, 80, {}, &why) : std::nullopt;
    if (jpeg) {
        const store::WriteResult written = store::writeFileAtomically(dir / kMidImageFile, *jpeg);
        if (written) return true;
        why = written.error;
    }
    qlog::line("midimg: " + why);
    return false;
}

}  // namespace

// Positions along x go through the room between the box and the frame's right edge, here and for
// the tracker's boxes below: this order of operations fixes the last digits of every figure.
vision::NormalizedRect seedBox(const FrameRect& r, FrameSize frame) {
    const double W = frame.width, H = frame.height;
    const double w = r.w / W, h = r.h / H;
    const double right = 1 - r.centreX() / W - w / 2;
    return {1 - right - w, 1 - r.centreY() / H - h / 2, w, h};
}

int trackingStep(double fps, double inTime, double outTime) {
    if (outTime == 0) return 1;
    const float step = static_cast<float>(fps) * static_cast<float>(outTime - inTime) / 150.0f;
    return step >= 2 && step < 1e6f ? static_cast<int>(step) : 1;
}

TrackResult trackMovie(const TrackRunInput& input, vision::ObjectTracker& tracker, const MidFrameStore& mid,
                       const std::atomic<bool>* cancel, const DrawTrack& drawTrack) {
    if (mid.defaults) clearMidFrame(*mid.defaults, mid.tempDir);
    media::MovieReader::Options options;
    options.start = input.inTime;
    std::string error;
    auto movie = openForTracking(input.movie, options, &error);
    if (!movie) return failedRun("TrackMovie", error);

    TrackResult result;
    const FrameSize size{movie->width(), movie->height()};
    const double W = size.width, H = size.height;
    const double out = input.outTime == 0 ? movie->duration() - kEndMargin : input.outTime;
    const int step = trackingStep(movie->frameRate(), input.inTime, input.outTime);
    const auto isTracked = [step](long count) { return count == 1 || count % step == 0; };
    // The next frames are decoded, and those to be tracked converted, while the tracker works.
    capture::ReadAhead reader(std::move(movie), kFramesAhead,
                              [isTracked](long index) { return isTracked(index + 1); });

    vision::NormalizedRect last = seedBox(input.bBox, size);
    bool t0Set = false;  // a first frame at movie time 0 still sets t0
    double t0 = 0;
    int count = 0;
    bool midStored = false;

    for (;;) {
        if (cancel && cancel->load()) {
            reader.cancel();
            result.end = TrackResult::End::cancelled;
        }
        if (reader.status() != media::MovieReader::Status::reading) break;
        if (!isTracked(count + 1)) {
            if (!reader.skip()) break;
            ++count;
            continue;
        }
        const image::FramePtr frame = reader.next();
        if (!frame) break;  // the end of the movie before a stop rule: computed with what there is
        if (!t0Set) {
            t0 = frame->time();
            t0Set = true;
        }
        ++count;
        if (std::string why = frameSizeChanged(size, frame->width(), frame->height(), frame->time()); !why.empty())
            return failedRun("TrackMovie", why);

        const vision::Detection detection = tracker.track(*frame, last);
        if (detection.failed()) {
            qlog::line("TrackMovie: " + detection.error);
            continue;
        }
        if (detection.observations.empty()) {
            reader.cancel();  // the tracker lost the object: stop without an entry
            continue;
        }
        const vision::Observation& seen = detection.observations.front();
        last = seen.boundingBox;
        const double right = 1 - last.x - last.width;
        const float cf = seen.confidence;
        const double p = frame->time();
        // Crossing the frame's right or left edge stops the run, as a low confidence does.
        if (right < 0 || right + last.width > 1 || cf < input.threshold || p >= out) reader.cancel();

        const double xm = (1 - right - last.width / 2) * W;
        const double ym = (1 - last.y - last.height / 2) * H;
        const double posX = last.width * W, posY = last.height * H;
        result.blobArray.push_back(trackerEntry(xm, ym, cf, p - t0, posX, posY));
        result.timeArray.push_back(p);

        // The mid frame: the box's centre within 5 % of the frame width of its middle.
        if (!midStored && std::abs(right + last.width / 2 - 0.5) < 0.05 && mid.defaults &&
            storeMidFrame(*frame, mid.tempDir)) {
            midStored = true;
            mid.defaults->set(kMidPosKey, midPosTexts(xm, ym, posY));
        }
        if (drawTrack && count % (2 * step) == 0) drawTrack(2 * step, result.blobArray);
    }
    if (std::string why; reader.status(&why) == media::MovieReader::Status::failed && result.blobArray.empty())
        return failedRun("TrackMovie", why);
    return result;
}

}  // namespace video
