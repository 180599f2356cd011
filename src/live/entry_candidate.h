#pragma once
// Before an object-mode measurement takes its first hit, the hit must be seen to move. A spot that
// flags as motion but stays where it is (a plain surface under flickering light, or a place the
// detector's references learnt while an object stood there at START) would otherwise start the
// track, freeze the search on its side and be measured as a crossing. Each entry side keeps one
// candidate with its own search crop; the first candidate that moves on by two detector columns
// becomes the track.
#include <optional>
#include <vector>

#include "live/track_types.h"

namespace live {

struct TimedPoint {
    double time = 0;   // frame time
    TrackPoint point;  // its time field is not used here
};

class EntryCandidate {
public:
    // How far a candidate must move on, in frame widths (two of the detector's 32 columns).
    static constexpr double kMoveOn = 2.0 / 32;
    // A candidate that has not moved on for this long is no object coming in: its points are
    // dropped, and a hit that later moves on from its place starts the track afresh.
    static constexpr double kStillFor = 0.3;

    // The crop to search on this side: the entry zone, or ahead of it once the object was cut off.
    Rect crop(const Rect& entry) const { return shifted_ ? crop_ : entry; }

    // A hit on this candidate's side at frame time t, found in `point.crop`. Answers the points the
    // track starts with once the candidate has moved on (the candidate is then empty again).
    std::optional<std::vector<TimedPoint>> hit(double t, const TrackPoint& point, bool fromRight);
    // The object is seen at t reaching past the far edge of `crop`: where its edge is, the crop
    // cannot tell. The next search on this side looks further on.
    void cutOff(double t, const Rect& crop, bool fromRight);
    // After a hit that started no track: when it was the candidate's first and lay in the column
    // before its crop's far edge, an object that fast is past the crop by the next frame (one seen
    // there first a frame later is cut off), so the next search on this side looks further on, the
    // hit kept.
    void nearFarEdge(const TrackPoint& hit, bool fromRight);
    // Forgets a candidate without a hit for longer than lostAfter seconds.
    void dropIfLost(double t, double lostAfter);
    void clear() { *this = EntryCandidate(); }
    // Hit (or cut off) since it was last cleared or dropped.
    bool seen() const { return started_; }
    // Hit (or cut off) at frame time t and not standing still: something may be coming in on this
    // side, and the next frame looks here again rather than at the other side. A fast object
    // crosses an entry zone in two or three frames; looked at every other frame, it would be seen
    // there once.
    bool following(double t) const { return started_ && !still_ && lastHit_ == t; }

private:
    bool started_ = false;   // hit at least once (a cut-off hit included)
    bool placed_ = false;    // has a first position
    bool still_ = false;     // stayed put longer than kStillFor: its points are gone
    bool shifted_ = false;   // searches crop_ instead of the entry zone
    Rect crop_;
    double firstPos_ = 0, firstTime_ = 0, lastHit_ = 0;
    std::vector<TimedPoint> points_;
};

// A crop moved on by all but two detector columns in the direction of travel, kept inside the frame.
Rect cropMovedOn(const Rect& crop, bool fromRight);

}  // namespace live
