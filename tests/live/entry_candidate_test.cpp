// An object's first hits in an entry zone: when a hit at the zone's far side sends the next search
// on, and the hit it keeps starting the track.
#include <gtest/gtest.h>

#include "live/entry_candidate.h"
#include "live/track_geometry.h"

namespace {

using live::EntryCandidate;
using live::Rect;
using live::TrackPoint;

constexpr double kColumn = 1.0 / 32;

// A hit whose column lies `column` detector columns into `crop` from its left side.
TrackPoint hitIn(const Rect& crop, int column) { return {0, {column / 12.0, 0.4, 1.0 / 12, 0.2}, crop, 0}; }

TEST(EntryCandidateTest, AFirstHitBeforeTheFarEdgeSendsTheNextSearchOn) {
    struct Case {
        const char* name;
        std::vector<int> columns;  // crop columns of the hits in the entry zone, counted from its far side
        bool movesOn;
    } cases[] = {
        {"first hit a column before the far edge", {1}, true},
        {"first hit two columns before it", {2}, false},
        {"a second hit there", {2, 1}, false},
    };
    for (const auto& c : cases)
        for (bool fromRight : {false, true}) {
            SCOPED_TRACE(std::string(c.name) + (fromRight ? ", from the right" : ", from the left"));
            const Rect entry = live::entryCrop(live::trackingMode::object, fromRight);
            const auto inCrop = [&](int fromFar) { return fromRight ? fromFar : 11 - fromFar; };
            EntryCandidate candidate;
            double t = 0;
            for (int col : c.columns) {
                ASSERT_FALSE(candidate.hit(t, hitIn(entry, inCrop(col)), fromRight));
                candidate.nearFarEdge(hitIn(entry, inCrop(col)), fromRight);
                t += 0.04;
            }
            const Rect next = candidate.crop(entry);
            if (!c.movesOn) {
                EXPECT_EQ(next.x, entry.x);
                continue;
            }
            // All but two columns on, the hit's own column still inside it.
            EXPECT_NEAR(next.x, entry.x + (fromRight ? -10 : 10) * kColumn, 1e-9);
            // The object found four columns on there starts the track, its first hit kept.
            const TrackPoint first = hitIn(entry, inCrop(c.columns.back()));
            const double on = live::framePosition(first) + (fromRight ? -4 : 4) * kColumn;
            const int column = int((on - next.x) / kColumn);
            const auto track = candidate.hit(t, hitIn(next, column), fromRight);
            ASSERT_TRUE(track);
            ASSERT_EQ(track->size(), 2u);
            EXPECT_NEAR(live::framePosition(track->front().point), live::framePosition(first), 1e-9);
        }
}

}  // namespace
