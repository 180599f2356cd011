/*
 * Reads, stores and words the frame rate a movie was filmed at. Reading and writing share the test
 * in isUsableCaptureRate, so an unusable number in the record counts as no rate at all.
 * filmedPerMovieSecond turns the rate into a time factor, and captureRateQuestion chooses what the
 * user is offered first.
 */
#include "video/movie_capture_rate.h"

#include <cmath>
#include <nlohmann/json.hpp>

#include "kit/number_texts.h"
#include "platform/core/error_out.h"
#include "video/movie_record.h"

namespace video {

namespace {

constexpr const char* kTitle = "Frame rate the movie was filmed at";
constexpr const char* kWhy =
    "A slow-motion movie is filmed at many frames a second (120, 240) and stored to play slower (at 30). Speeds are "
    "measured per second of the filming; the times you see and mark stay those of the movie. Enter the frames a "
    "second the camera filmed at.\n";

}  // namespace

bool isUsableCaptureRate(double fps) { return std::isfinite(fps) && fps > 0 && fps <= 100000; }

std::optional<double> readMovieCaptureRate(const std::filesystem::path& movie) {
    const nlohmann::json record = readMovieRecord(movie);
    const auto rate = record.find(kCaptureRateKey);
    // get<double> throws on a value that is not a number, so the type is tested before it.
    if (rate == record.end() || !rate->is_number()) return std::nullopt;
    const double fps = rate->get<double>();
    return isUsableCaptureRate(fps) ? std::optional<double>(fps) : std::nullopt;
}

bool writeMovieCaptureRate(const std::filesystem::path& movie, double fps, std::string* error) {
    if (!isUsableCaptureRate(fps)) {
        core::setError(error, "a filming frame rate must lie above 0 and at most 100000 frames a second");
        return false;
    }
    return updateMovieRecord(movie, nlohmann::json{{kCaptureRateKey, fps}}, error);
}

double filmedPerMovieSecond(double movieRate, double captureRate) {
    // An unusable rate on either side falls back to 1, which leaves movie time unscaled.
    if (!isUsableCaptureRate(captureRate) || !(std::isfinite(movieRate) && movieRate > 0)) return 1;
    // Played at 30 and filmed at 240, one movie second covers 30 / 240 = 0.125 s of filming.
    return movieRate / captureRate;
}

std::string captureRateText(double fps) {
    // A rate this close to a whole number would show only zeros as decimals, so they are dropped;
    // 29.97 is 0.03 away and keeps both.
    const bool whole = std::abs(fps - std::round(fps)) < 0.005;
    return kit::deciMal(static_cast<float>(fps), whole ? 0 : 2) + " fps";
}

CaptureRateQuestion captureRateQuestion(std::optional<double> kept, std::optional<double> stated, double movieRate) {
    // The kept rate wins over the one the file states. It is taken as given, while the stated rate
    // still has to pass the usability test.
    if (kept) return {kTitle, kWhy + ("Filled in: " + captureRateText(*kept) + ", kept with the movie."), *kept};
    if (stated && isUsableCaptureRate(*stated))
        return {kTitle,
                kWhy + ("Filled in: " + captureRateText(*stated) + ", the filming rate the file states; it plays at " +
                        captureRateText(movieRate) + "."),
                *stated};
    return {kTitle,
            kWhy + ("Filled in: " + captureRateText(movieRate) +
                    ", the rate the movie plays at, as the file states no other filming rate."),
            movieRate};
}

}  // namespace video
