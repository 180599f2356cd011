/*
 * Stores the marked in and out points in the movie's record and reads them back against the movie
 * at hand. Reading is strict: pointFrom refuses a point with a missing number, a time outside the
 * movie or a rectangle that does not fit the frame. One bad point voids the pair, so the caller
 * gets a consistent set or none.
 */
#include "video/movie_points.h"

#include <cmath>
#include <nlohmann/json.hpp>

#include "video/movie_record.h"
#include "video/video_records.h"

namespace video {

namespace {

constexpr const char* kInKey = "inPoint";
constexpr const char* kOutKey = "outPoint";

// These key names must match those pointFrom asks for, or points written here are not found again.
nlohmann::json pointJson(const MarkedPoint& p) {
    return {{"time", p.time}, {"x", p.rect.x}, {"y", p.rect.y}, {"w", p.rect.w}, {"h", p.rect.h}};
}

std::optional<double> finiteNumber(const nlohmann::json& object, const char* key) {
    const auto it = object.find(key);
    // A missing key and a value of another type both give none; get<double> would throw on a
    // string.
    if (it == object.end() || !it->is_number()) return std::nullopt;
    const double v = it->get<double>();
    return std::isfinite(v) ? std::optional<double>(v) : std::nullopt;
}

// A point whose frame lies in the movie and whose rectangle is on the frame.
std::optional<MarkedPoint> pointFrom(const nlohmann::json& record, const char* key, double duration, FrameSize frame) {
    const auto it = record.find(key);
    if (it == record.end() || !it->is_object()) return std::nullopt;
    const auto t = finiteNumber(*it, "time"), x = finiteNumber(*it, "x"), y = finiteNumber(*it, "y"),
               w = finiteNumber(*it, "w"), h = finiteNumber(*it, "h");
    if (!t || !x || !y || !w || !h) return std::nullopt;
    const MarkedPoint p{*t, {*x, *y, *w, *h}};
    const bool inMovie = p.time >= 0 && p.time <= duration;
    const double W = frame.width, H = frame.height;
    // Only the centre has to lie on the frame, edges included, so a rectangle may reach past the
    // border. Its sides still may not exceed the frame's.
    const bool onFrame = p.rect.w > 0 && p.rect.h > 0 && p.rect.w <= W && p.rect.h <= H && p.rect.centreX() >= 0 &&
                         p.rect.centreX() <= W && p.rect.centreY() >= 0 && p.rect.centreY() <= H;
    return inMovie && onFrame ? std::optional<MarkedPoint>(p) : std::nullopt;
}

}  // namespace

std::optional<MarkedPoints> readMoviePoints(const std::filesystem::path& movie, double duration, FrameSize frame) {
    const nlohmann::json record = readMovieRecord(movie);
    const auto in = pointFrom(record, kInKey, duration, frame);
    if (!in) return std::nullopt;
    MarkedPoints points{*in, std::nullopt};
    // "outPoint" null: kept without an out point.
    if (record.contains(kOutKey) && !record[kOutKey].is_null()) {
        // An out point that is present but unusable rejects the in point too, because returning
        // the in point alone would mean a run started without an out point. Equal times are
        // refused as well.
        points.out = pointFrom(record, kOutKey, duration, frame);
        if (!points.out || !(points.out->time > in->time)) return std::nullopt;
    }
    return points;
}

bool writeMoviePoints(const std::filesystem::path& movie, const MarkedPoints& points, std::string* error) {
    // A missing out point is written as null rather than left out: the update keeps keys it is not
    // given, so an earlier out point would otherwise survive.
    return updateMovieRecord(movie,
                             nlohmann::json{{kInKey, pointJson(points.in)},
                              {kOutKey, points.out ? pointJson(*points.out) : nlohmann::json(nullptr)}},
                             error);
}

}  // namespace video
