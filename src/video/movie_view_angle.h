#pragma once
// The view angle a movie was recorded with belongs to the movie: it is kept in a small record
// beside it, "<movie file name>.view.json" holding "viewAngle": <degrees>, the horizontal view
// angle that fills the movie's frame (a zoom already counted in), among the record's other keys
// (video/movie_record.h). The recording screen writes it, an import asks for it, the analysis lets
// the user change it, and a copy into the saved-video folder takes it along.
#include <filesystem>
#include <optional>
#include <string>

namespace video {

inline constexpr const char* kViewAngleSuffix = ".view.json";

std::filesystem::path viewAngleRecord(const std::filesystem::path& movie);
bool isViewAngleRecord(const std::filesystem::path& file);

// Above 0 and below 180 degrees.
bool isUsableViewAngle(double degrees);

// The movie's view angle; none when it has no record or the record holds no usable angle.
std::optional<double> readMovieViewAngle(const std::filesystem::path& movie);
// Stores it beside the movie, keeping the record's other keys; false, with the reason, when it
// cannot be written (or is unusable).
bool writeMovieViewAngle(const std::filesystem::path& movie, double degrees, std::string* error = nullptr);
void removeMovieViewAngle(const std::filesystem::path& movie);

// "64.0°": how the screens show an angle.
std::string viewAngleText(double degrees);

// The question for a movie's view angle, with the angle it is filled in with and where that comes
// from, in words.
struct ViewAngleQuestion {
    std::string title, message;
    double prefill = 0;  // degrees
};
// An imported movie: the angle kept with it (`kept`), else the configured camera's.
ViewAngleQuestion importViewAngleQuestion(std::optional<double> kept, double cameraAngle);
// The movie under analysis: its own angle (`known`), or the camera's assumed for it.
ViewAngleQuestion analysedViewAngleQuestion(double angle, bool known);

}  // namespace video
