/*
 * Names the record file beside a movie and keeps the view angle in it, along with the texts that
 * ask the user for that angle. Reading and writing both apply isUsableViewAngle, so a bad number
 * in the record reads as no angle. The two question functions differ in where the prefilled angle
 * comes from and share their title and explanation.
 */
#include "video/movie_view_angle.h"

#include <cmath>
#include <nlohmann/json.hpp>

#include "kit/number_texts.h"
#include "platform/core/error_out.h"
#include "video/movie_record.h"

namespace video {

namespace fs = std::filesystem;

// The suffix follows the full file name, extension included: "a.mov" gives "a.mov.view.json", so
// "a.mov" and "a.mp4" have separate records.
fs::path viewAngleRecord(const fs::path& movie) { return fs::path(movie.string() + kViewAngleSuffix); }

bool isViewAngleRecord(const fs::path& file) {
    const std::string name = file.filename().string();
    const std::string suffix = kViewAngleSuffix;
    // The name must be longer than the suffix, which rules out a file called just ".view.json" and
    // keeps the unsigned subtraction from wrapping.
    return name.size() > suffix.size() && name.compare(name.size() - suffix.size(), suffix.size(), suffix) == 0;
}

// Both ends are excluded: 0 and 180 fail, 179.9 passes.
bool isUsableViewAngle(double degrees) { return std::isfinite(degrees) && degrees > 0 && degrees < 180; }

std::optional<double> readMovieViewAngle(const fs::path& movie) {
    const nlohmann::json record = readMovieRecord(movie);
    const auto angle = record.find("viewAngle");
    if (angle == record.end() || !angle->is_number()) return std::nullopt;
    const double degrees = angle->get<double>();
    return isUsableViewAngle(degrees) ? std::optional<double>(degrees) : std::nullopt;
}

bool writeMovieViewAngle(const fs::path& movie, double degrees, std::string* error) {
    if (!isUsableViewAngle(degrees)) {
        core::setError(error, "a view angle must lie between 0 and 180 degrees");
        return false;
    }
    // Goes through the update so that marked points and the filming rate in the same record
    // survive.
    return updateMovieRecord(movie, nlohmann::json{{"viewAngle", degrees}}, error);
}

// Deletes the whole record file, so the other keys go with the angle.
void removeMovieViewAngle(const fs::path& movie) {
    std::error_code ignored;
    // The error_code overload reports instead of throwing; a movie without a record is no problem
    // here.
    fs::remove(viewAngleRecord(movie), ignored);
}

std::string viewAngleText(double degrees) { return kit::deciMal(static_cast<float>(degrees), 1) + "\u00b0"; }

namespace {

constexpr const char* kViewAngleTitle = "View angle of the movie";
constexpr const char* kViewAngleWhy =
    "Speeds are measured with the horizontal view angle of the camera that recorded this movie, across the "
    "whole width of its picture as recorded (a zoom narrows it). Enter it in degrees.\n";

std::string cameraWords(double cameraAngle) {
    return "Filled in: " + viewAngleText(cameraAngle) +
           ", the view angle set for this computer's camera (\"fov_wide\" in the platform settings).";
}

}  // namespace

ViewAngleQuestion importViewAngleQuestion(std::optional<double> kept, double cameraAngle) {
    // An angle kept with the movie takes precedence over the camera's.
    if (kept)
        return {kViewAngleTitle, kViewAngleWhy + ("Filled in: " + viewAngleText(*kept) + ", kept with the movie."),
                *kept};
    return {kViewAngleTitle, kViewAngleWhy + cameraWords(cameraAngle), cameraAngle};
}

ViewAngleQuestion analysedViewAngleQuestion(double angle, bool known) {
    // The angle is prefilled either way; known changes only the words about its origin.
    if (known) return {kViewAngleTitle, kViewAngleWhy + ("Filled in: " + viewAngleText(angle) + ", the movie's."), angle};
    // The explicit std::string is needed because two character pointers cannot be added.
    return {kViewAngleTitle, std::string(kViewAngleWhy) + "The movie keeps no view angle. " + cameraWords(angle), angle};
}

}  // namespace video
