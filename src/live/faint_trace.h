#pragma once
// Something crossing that the motion detector sees too faintly to report: an object so small that
// no block of the grid changes enough to count. Its least similar block still moves on, column by
// column, from the entry edge; such a trace ends the search with the reason instead of waiting
// for a crossing that will never be measured.
#include <vector>

#include "live/track_types.h"

namespace live {

class FaintTrace {
public:
    static constexpr float kFaint = 0.95f;  // a block this unlike its reference has changed, if too little
    static constexpr int kMoveOn = 6;       // grid columns it moves on, steadily, before it counts
    static constexpr int kSightings = 3;
    static constexpr int kMaxStep = 4;      // columns ahead a frame, at most
    static constexpr double kFastStep = 1.5;  // columns a frame from which a trace holds the search
    static constexpr double kGap = 0.3;     // seconds between sightings at most
    static constexpr int kPaceSlack = 2;
    static constexpr float kPacedFaint = 0.97f;  // enough where a fast trace's pace puts it: a small
                                                 // object leaving changes its last column less

    // A search of side `fromRight` at frame time t (`frame` seconds after the search before it) whose
    // least similar block scored `similarity` in grid column `column`. True once the faint trace has
    // moved on kMoveOn columns from where it began in kSightings sightings, each a column at most
    // back and kMaxStep a frame ahead of the one before.
    bool sighting(double t, double frame, float similarity, int column, bool fromRight);
    // The same from a search of the other side, which sees a fast trace leave the picture: it only
    // moves a trace on that already moves fast, and only to within kPaceSlack columns of where the
    // trace's own pace puts it. A trace its own side saw once only (an object of three or four columns
    // a frame crosses an entry zone in three frames, and each side is searched every other one) is
    // moved on by kFastStep to kMaxStep columns a frame, which sets its pace. Once it has a pace, a
    // sighting under kPacedFaint where the pace puts it is enough. True when the trace then counts.
    bool passing(double t, double frame, float similarity, int column, bool fromRight);
    // Whether the sighting at frame time t moved a trace on by kFastStep columns a frame or more: the
    // next search looks at this side again. A fast object crosses an entry zone in three or four
    // frames; looked at every other frame, its trace would be seen there twice. A slow one is seen
    // often enough as the sides take turns.
    bool following(double t) const { return started_ && lastTime_ == t && movingOn_; }
    void clear() { *this = FaintTrace(); }

private:
    bool started_ = false;
    int first_ = 0, last_ = 0, count_ = 0;
    double firstTime_ = 0, lastTime_ = 0;
    bool movingOn_ = false;  // the last sighting moved the trace on fast
};

// While a slow object's track is under way: whether a faint sighting in grid column `column`, t seconds
// after the track's first hit (`frame` seconds a frame, the detector's last report of the object at
// `lastHit`), is the object's next point. An object about one column wide that moves under
// kSlowPace columns a frame sits in each column for frames on end; as it straddles two columns it
// changes neither by the detector's threshold, and once it fills one the detector's references take
// it in, so the detector may stop reporting it at all while its trace goes on from column to column.
// Once the detector has missed it for longer than the object takes to cross kMissedColumns columns,
// that trace is where the object is when it lies within a column of where the track's pace puts it,
// and not behind the track's last point (what the object left). While the detector still reports the
// object now and then, or has missed it for a column or so (a pace from a few points a column apart
// can be half as much again as the object's), its reports are the track: a faint trace lags or leads
// the object's edge by up to a column. A faster object is seen in each column before the references
// take it in. An object slower than kSlowestPace sits in each column for five frames or more, so
// long that the references take in its front wherever it is: its faint trace is as likely its middle
// or its back (a wide object's) as its edge, and its track keeps to what the detector reports.
inline constexpr double kSlowPace = 0.5;
inline constexpr double kSlowestPace = 0.2;
inline constexpr double kMissedColumns = 2;
bool faintPointFollows(const std::vector<TrackPoint>& track, double t, double frame, double lastHit, int column,
                       bool fromRight);

}  // namespace live
