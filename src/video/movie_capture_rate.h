#pragma once
// The frame rate a movie was filmed at belongs to the movie, beside its view angle: "captureFps" in
// its record (video/movie_record.h). A slow-motion movie is filmed at 120 or 240 frames a second
// and stored to play at 30: its own timeline runs slower than the filming, and a speed measured on
// it is per second of the movie unless it is scaled to the filming. Without the key the movie was
// filmed at the rate it plays at.
#include <filesystem>
#include <optional>
#include <string>

namespace video {

inline constexpr const char* kCaptureRateKey = "captureFps";

// Above 0 and at most 100000 frames a second.
bool isUsableCaptureRate(double fps);

std::optional<double> readMovieCaptureRate(const std::filesystem::path& movie);
// Stores it with the movie, keeping the record's other keys; false, with the reason, when it cannot
// be written (or is unusable).
bool writeMovieCaptureRate(const std::filesystem::path& movie, double fps, std::string* error = nullptr);

// Seconds of the filming per second of the movie: `movieRate` / `captureRate`, 1 for a rate that
// is not usable.
double filmedPerMovieSecond(double movieRate, double captureRate);

// "240 fps", "29.97 fps": how the screens show a rate.
std::string captureRateText(double fps);

// The question for the filmed rate, with the rate it is filled in with and where that comes from.
struct CaptureRateQuestion {
    std::string title, message;
    double prefill = 0;  // frames a second
};
// `kept`: the rate kept with the movie; `stated`: the filming rate the file states in its
// metadata; `movieRate`: the rate it plays at.
CaptureRateQuestion captureRateQuestion(std::optional<double> kept, std::optional<double> stated, double movieRate);

}  // namespace video
