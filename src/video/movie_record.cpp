/*
 * Reads and writes the JSON record beside a movie, at the path viewAngleRecord gives. An update is
 * a read, a merge and a full rewrite, with no lock around the three steps.
 */
#include "video/movie_record.h"

#include <fstream>
#include <iterator>
#include <nlohmann/json.hpp>

#include "platform/core/error_out.h"
#include "platform/store/atomic_file.h"
#include "video/movie_view_angle.h"

namespace video {

nlohmann::json readMovieRecord(const std::filesystem::path& movie) {
    std::ifstream in(viewAngleRecord(movie), std::ios::binary);
    if (!in) return nlohmann::json::object();
    const std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    // The false turns parse exceptions off; broken text gives a discarded value, which is no
    // object and so ends as an empty record.
    nlohmann::json record = nlohmann::json::parse(bytes, nullptr, false);
    return record.is_object() ? record : nlohmann::json::object();
}

bool updateMovieRecord(const std::filesystem::path& movie, const nlohmann::json& keys, std::string* error) {
    nlohmann::json record = readMovieRecord(movie);
    // Keys are replaced whole at the top level; nested objects are not merged.
    record.update(keys);
    return replaceMovieRecord(movie, record, error);
}

bool replaceMovieRecord(const std::filesystem::path& movie, const nlohmann::json& record, std::string* error) {
    const store::WriteResult written = store::writeFileAtomically(viewAngleRecord(movie), record.dump() + "\n");
    if (!written) core::setError(error, written.error);
    return written.ok();
}

}  // namespace video
