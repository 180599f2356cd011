#pragma once
// The record kept beside a movie, "<movie file name>.view.json" (video/movie_view_angle.h names
// it): one JSON object with a key for each thing that belongs to the movie, its view angle, the
// points marked on it and the name it was imported under. Each writer changes its own keys and
// keeps the others, so a record written before a key existed stays readable and loses nothing.
#include <filesystem>
#include <nlohmann/json_fwd.hpp>
#include <string>

namespace video {

// The movie's record; an empty object when it has none or it cannot be read as one.
nlohmann::json readMovieRecord(const std::filesystem::path& movie);
// Sets `keys` (an object) in the movie's record, keeping its other keys; false, with the reason,
// when it cannot be written.
bool updateMovieRecord(const std::filesystem::path& movie, const nlohmann::json& keys, std::string* error);
// Replaces the movie's record with `record`: a movie new to its place starts with nothing stale.
bool replaceMovieRecord(const std::filesystem::path& movie, const nlohmann::json& record, std::string* error);

}  // namespace video
