#pragma once
// What the analysis screen decides apart from its widgets: the tracking rectangle's limits, the
// movie's frame count, the in and out points of each tracking mode, the object tracker's seed box
// and the reaction to changed settings.
#include <optional>
#include <span>
#include <string>

#include "video/frame_rect.h"
#include "video/video_records.h"

namespace video {

// A rectangle in frame pixels.
inline constexpr double kMinRectSide = 8;

// Each side at least kMinRectSide and at most the frame's, the centre inside the frame: the user
// can neither lose the rectangle nor make it too small to track with.
FrameRect clampTrackRect(FrameRect r, FrameSize frame);
// The rectangle before anything is done: a square of 0.2 x the frame height in the middle.
FrameRect startTrackRect(FrameSize frame);

// The slider's maximum, the integer part of fps x duration; none, with the reason, for a frame
// rate or a length that allows no frame steps.
std::optional<int> frameCountFor(double fps, double duration, std::string* why = nullptr);

// The time of the frame nearest `t` among `frameTimes` (ascending): a time between two frames, as
// one read off with fewer digits is, names the nearer of them. `t` itself when there are none.
double nearestFrameTime(std::span<const double> frameTimes, double t);

// The in and out points of one measurement. `hasIn` is what marks an in point: one on the
// movie's first frame has the time 0.
struct AnalysisPoints {
    bool hasIn = false;
    bool hasOut = false;
    double inTime = 0;   // object tracker: the marked frame; the others: the frame before it
    double markedInTime = 0;  // the frame the user marked: where the points' time starts
    double outTime = 0;  // 0: none
    int startX = 0, startY = 0, startW = 0;
    int stopX = 0, stopY = 0;
    FrameRect bBox;  // object tracker: the rectangle at the in point, frame pixels
};

// Object tracker: the first press marks the in point at `t`.
void markObjectIn(AnalysisPoints& p, const FrameRect& r, double t);
// Object tracker: the second press, at `t`. A time after the in point becomes the out point and
// the answer is true (the player goes back to the in point); an earlier one leaves the out point
// as it is.
bool markObjectStart(AnalysisPoints& p, double t);

// Blob tracker and points: the in point at the frame before the marked one (`previousT`), the
// blob tracker's reference; the marked frame's time `markedT` is the points' start.
void markBlobIn(AnalysisPoints& p, const FrameRect& r, double markedT, double previousT);
// The way along x the object must have moved between the in and out points: over 100 pixels of a
// 1280-pixel-wide picture, the same share of any other.
int minimumTravel(FrameSize frame);
// The out point at `t`: stored when the object moved over minimumTravel along x, the rectangle was
// dragged since the in point and more than 3 frames lie between; else false, with what is missing
// in *why. The centre is kept in either case.
bool markBlobOut(AnalysisPoints& p, const FrameRect& r, double t, double fps, bool pointset, FrameSize frame,
                 std::string* why = nullptr);

// What changed settings ask of the screen when it comes back on screen.
struct AppliedSetup {
    int trackMode = 0;
    float confidence = 0.4f;
    float distance = 0;
    float currFov = 0;  // the movie's field-of-view factor
    double filmedPerMovieSecond = 1;  // the movie's rate over its filming rate
};
enum class SetupReaction { none, recompute, rerunTracker, resetPoints };
// `objectRunMade`: an object-tracker run has been started from the current in point. A new
// confidence matters only to that run.
SetupReaction setupReaction(const AppliedSetup& applied, const AppliedSetup& stored, bool objectRunMade);

}  // namespace video
