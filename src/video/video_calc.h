#pragma once
// From a track to a speed: windowed speeds fitted by a straight line, converted with the distance
// and the recording's field of view, accepted only when the fit agrees with the windows' mean
// within 20 %; the path's angles at the frame edges; the result record; the in-and-out-point
// speed; the speed's text and the track's drawing.
#include <array>
#include <optional>
#include <string>
#include <vector>

#include "platform/store/user_defaults.h"
#include "video/track_result.h"
#include "video/video_records.h"
#include "video/video_result.h"

namespace video {

struct SpeedUnit {
    const char* text;  // with a leading blank
    float factor;      // from metres per second
};
inline constexpr std::array<SpeedUnit, 5> kSpeedUnits{{
    {" m/s", 1.0f}, {" km/h", 3.6f}, {" mph", 2.237f}, {" ft/s", 3.28f}, {" knot", 1.944f}}};
const SpeedUnit& speedUnit(int speedIndex);  // an index outside the table reads as m/s

// What the computation reads besides the track.
struct CalcSettings {
    float distance = 0;  // "distance" of the distance record, in its unit
    float unit = 1;      // metres per unit
    float currFov = 0;   // "currFOV"
    int speedIndex = 0;  // "speedIndex" of "setSpeedV"
    FrameSize frame;     // the movie's picture: the field of view spans its width
    // Seconds of the filming per second of the movie: the movie's frame rate over the rate it was
    // filmed at (1/8 for a 240 fps filming stored at 30 fps). The entries' times and the points'
    // are on the movie's timeline; speeds are per second of the filming.
    double filmedPerMovieSecond = 1;
};

// The track with its times in seconds of the filming.
BlobArray filmedTrack(BlobArray entries, double filmedPerMovieSecond);

// The stored records as the computation reads them: "distDict" (either layout), "currFOV" and
// "setSpeedV".
CalcSettings calcSettingsFrom(const store::UserDefaults& defaults);

enum class Refusal {
    none,
    tooFewEntries,  // fewer than 4 entries with an object
    noSpeed,        // the fitted mid speed is 0 or below
    scattered,      // the fit and the windows' mean differ by more than 20 %
    notFinite,      // a time step of 0 or a number that is not finite
    backwards,      // an entry lies behind the one before it (track_checks.h)
    notInLine,      // the entries stray from one smooth path (track_checks.h)
};

// Why a speed is refused, in words for the user; empty for none.
std::string refusalReason(Refusal refusal);

struct CalcOutcome {
    Refusal refusal = Refusal::none;
    bool noDistance = false;  // the distance is 0: the speed is 0 (the screen says so)
    float distCorr = 0;       // metres per frame pixel
    std::string speedUnit;
    float speed = 0;          // in the display unit
    VideoResult resultDict;   // of an accepted computation
    bool accepted() const { return refusal == Refusal::none; }
};

// `fromR`: the object moves right to left. Trackers that do not know it pass nullopt and the
// direction is taken from the track itself. The entries' times are on the movie's timeline.
CalcOutcome calcResult(const BlobArray& entries, std::optional<bool> fromR, const CalcSettings& settings);

// The third mode: the speed from the in and out points alone.
struct SimpleInput {
    int startX = 0, startY = 0, stopX = 0, stopY = 0;
    double inTime = 0, outTime = 0;
};
struct SimpleOutcome {
    Refusal refusal = Refusal::none;
    bool noDistance = false;
    float distCorr = 0;
    std::string speedUnit;
    float speed = 0;
    store::Dictionary midPos;  // integers: the points' middle, size 0
    bool accepted() const { return refusal == Refusal::none; }
};
SimpleOutcome simpleCalc(const SimpleInput& points, const CalcSettings& settings);

// A speed for the large label: 2 decimals below 10, 1 up to 99.9, else none; the last
// `smallTail` characters (the mark and the decimals) are shown smaller.
struct SpeedText {
    std::string text;
    int decimals = 0;
    int smallTail = 0;
};
SpeedText formatSpeed(float speed);

// The track over the video, in frame pixels: the fitted path (blob tracker only) and a dot per
// entry with an object.
struct PointF {
    double x = 0, y = 0;
    bool operator==(const PointF&) const = default;
};
struct TrackDrawing {
    std::vector<PointF> path;
    std::vector<PointF> dots;
    int playerStep = 10;  // frames the player steps forward before drawing
    bool operator==(const TrackDrawing&) const = default;
};
TrackDrawing drawBall(const BlobArray& entries, bool withPath);

// The end of a run as the analysis screen shows it.
inline constexpr const char* kTrackingFailedHead = "Tracking failed";
inline constexpr const char* kTrackingFailedMessage = "Try to change the size and placement of the tracking area.";
inline constexpr const char* kNoSpeedHead = "No speed measured";
inline constexpr const char* kNoDistanceHead = "No distance set";
inline constexpr const char* kNoDistanceMessage = "Set the distance or measure the object size in SET UP";
inline constexpr const char* kNoDistanceMessageSimple = "Set the distance or measure the object size in Set Up";

struct Alert {
    std::string head, message;
    bool translatable = false;
};
struct StartCalcOutcome {
    CalcOutcome calc;
    std::vector<Alert> alerts;  // in the order they are shown
    bool showResult = false;    // the result button and the drawing
    TrackDrawing drawing;
};
// trackMode: 0 object tracker, 1 blob tracker (its fromR and fitted path).
StartCalcOutcome startCalc(const TrackResult& run, int trackMode, const CalcSettings& settings);

}  // namespace video
