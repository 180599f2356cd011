/*
 * Reads a folder of movies into a sorted list, words each entry for display, and deletes or
 * imports movies together with the record kept for each. Nothing is cached: the list is rebuilt
 * from the files, their metadata and their records on every call. An import runs in a fixed order:
 * checks on the source, a free name, a partial copy, a link to the final name, then the record. A
 * failure after the link takes the new movie away again, so a returned path has its record in
 * place.
 */
#include "video/saved_videos.h"

#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstring>
#include <nlohmann/json.hpp>
#include <system_error>

#include "kit/number_texts.h"
#include "platform/core/error_out.h"
#include "platform/media/movie_probe.h"
#include "platform/media/movie_writer.h"
#include "platform/text/date_text.h"
#include "video/movie_capture_rate.h"
#include "video/movie_checks.h"
#include "video/movie_record.h"
#include "video/movie_view_angle.h"
#include "video/video_records.h"

namespace video {

namespace fs = std::filesystem;

namespace {

constexpr const char* kNameKey = "name";

// Empty when the record has no name or holds something other than a string there; the type is
// tested first because get would throw on a mismatch.
std::string importedName(const fs::path& movie) {
    const nlohmann::json record = readMovieRecord(movie);
    const auto name = record.find(kNameKey);
    return name != record.end() && name->is_string() ? name->get<std::string>() : std::string();
}

std::optional<double> creationDate(const media::MovieProbe& probe) {
    if (!probe.creationTime) return std::nullopt;
    return std::chrono::duration<double>(probe.creationTime->time_since_epoch()).count();
}

}  // namespace

std::vector<SavedVideo> listSavedVideos(const fs::path& folder) {
    std::vector<SavedVideo> list;
    std::error_code ec;
    fs::directory_iterator it(folder, ec), end;
    // An error while opening or advancing ends the loop, and the movies gathered so far are still
    // returned.
    for (; !ec && it != end; it.increment(ec)) {
        const fs::path path = it->path();
        if (isViewAngleRecord(path)) continue;
        // A separate error code, so one unreadable file is skipped without ending the walk over
        // the folder.
        std::error_code sizeError;
        const auto bytes = fs::file_size(path, sizeError);
        if (sizeError || bytes == 0) continue;
        const auto probe = media::MovieProbe::read(path.string());
        if (!probe) continue;
        const auto date = creationDate(*probe);
        if (!date) continue;
        list.push_back({path, static_cast<float>(bytes) / 1000000.0f, *date, importedName(path), probe->duration,
                        probe->frameRate});
    }
    // Movies with equal dates keep the order in which the folder gave them.
    std::stable_sort(list.begin(), list.end(),
                     [](const SavedVideo& a, const SavedVideo& b) { return a.fileDate > b.fileDate; });
    return list;
}

std::string savedVideoText(const SavedVideo& video) {
    std::string line = video.name.empty() ? std::string() : video.name + " \u00b7 ";
    line += text::formatDate(video.fileDate, text::DateStyle::mediumStyle, text::DateStyle::mediumStyle);
    if (video.duration > 0) {
        // The frame rate is worded only after a duration, so a movie without a duration shows
        // neither.
        line += " \u00b7 " + kit::formatNumber(1, video.duration) + " s";
        if (video.frameRate > 0) line += " at " + kit::formatNumber(0, video.frameRate) + " fps";
    }
    return line + " (" + kit::formatNumber(1, video.size) + " MB)";
}

bool keepImportedName(const fs::path& movie, const std::string& name, std::string* error) {
    return updateMovieRecord(movie, nlohmann::json{{kNameKey, name}}, error);
}

void deleteSavedVideo(const SavedVideo& video) {
    std::error_code ignored;
    // remove returns false both on an error and when the file was already gone; the view angle is
    // dropped only after a real removal, so a movie that stays keeps its angle.
    if (fs::remove(video.url, ignored)) removeMovieViewAngle(video.url);
}

std::optional<fs::path> importMovie(const fs::path& source, const fs::path& documents,
                                    std::optional<double> viewAngle, std::string* error,
                                    std::optional<double> captureRate) {
    std::string why;
    const auto probe = media::MovieProbe::read(source.string(), &why);
    if (!probe) {
        core::setError(error, why);
        return std::nullopt;
    }
    if (probe->videoTracks == 0) {
        core::setError(error, "\"" + source.filename().string() + "\" holds no video");
        return std::nullopt;
    }
    // Refused now, not after the user has marked it.
    if (std::string problem = measurableProblem(*probe); !problem.empty()) {
        core::setError(error, "\"" + source.filename().string() + "\" cannot be measured: " + problem);
        return std::nullopt;
    }
    // The name is free only at this moment; the link below is what settles whether it still is.
    const auto target = nextSavedVideoPath(documents, &why);
    if (!target) {
        core::setError(error, why);
        return std::nullopt;
    }
    // Copied beside its name, then linked to it: a file of that name appearing meanwhile is never
    // replaced, and the list never sees half a movie.
    const fs::path partial = target->string() + ".partial";
    std::error_code ec;
    if (creationDate(*probe)) {
        // Overwriting lets a partial file left by an interrupted import be replaced instead of
        // blocking this one.
        fs::copy_file(source, partial, fs::copy_options::overwrite_existing, ec);
        if (ec) {
            core::setError(error, "cannot copy \"" + source.filename().string() + "\": " + ec.message());
            fs::remove(partial, ec);
            return std::nullopt;
        }
    } else {
        // A movie that does not say when it was taken would not be listed: its copy states the
        // time the file was last written, with the packets unchanged.
        const auto written = fs::last_write_time(source, ec);
        // If the write time cannot be read, the current time stands in, so the copy still gets a
        // date.
        const auto when = ec ? std::chrono::system_clock::now()
                             : std::chrono::time_point_cast<std::chrono::system_clock::duration>(
                                   std::chrono::file_clock::to_sys(written));
        if (!media::remuxMovie(source.string(), partial.string(), when, &why)) {
            core::setError(error, why);
            return std::nullopt;
        }
    }
    // link fails when the target exists, where a rename would replace it. Both names lie in one
    // folder, as a hard link cannot cross file systems.
    const bool linked = ::link(partial.c_str(), target->c_str()) == 0;
    // Saved before the removal below, which may change errno. Removing the partial name leaves the
    // data reachable through the target.
    const int linkError = errno;
    fs::remove(partial, ec);
    if (!linked) {
        core::setError(error, "cannot save \"" + target->filename().string() + "\": " + std::strerror(linkError));
        return std::nullopt;
    }
    // The copy takes the source's record (its view angle, the points marked on it), and is kept only
    // with it: measured without its view angle, it would read wrong.
    nlohmann::json record = readMovieRecord(source);
    // The movie is already in the folder here, so each refusal from this point on removes it
    // before returning.
    if (viewAngle && !isUsableViewAngle(*viewAngle)) {
        fs::remove(*target, ec);
        core::setError(error, "cannot keep the view angle of \"" + target->filename().string() +
                                  "\": a view angle must lie between 0 and 180 degrees");
        return std::nullopt;
    }
    // A given angle replaces the one from the source's record; without one, the source's stays.
    // The capture rate below follows the same rule.
    if (viewAngle) record["viewAngle"] = *viewAngle;
    if (captureRate && !isUsableCaptureRate(*captureRate)) {
        fs::remove(*target, ec);
        core::setError(error, "cannot keep the filming frame rate of \"" + target->filename().string() + "\"");
        return std::nullopt;
    }
    if (captureRate) record[kCaptureRateKey] = *captureRate;
    // An empty record is not written: a source without a record and a call without figures give a
    // movie without one.
    if (!record.empty() && !replaceMovieRecord(*target, record, &why)) {
        fs::remove(*target, ec);
        core::setError(error, "cannot keep the view angle of \"" + target->filename().string() + "\": " + why);
        return std::nullopt;
    }
    return target;
}

}  // namespace video
