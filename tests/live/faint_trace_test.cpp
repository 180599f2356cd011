// Something crossing too faintly for the motion detector to report: when its trace counts as a
// crossing, and when the search holds on to its side to see it again.
#include <gtest/gtest.h>

#include <vector>

#include "live/faint_trace.h"

namespace {

using live::FaintTrace;

constexpr double kFrame = 1.0 / 30;

struct Sighting {
    int frame;       // frame number of the search
    float similarity;
    int column;      // grid column of its least similar block
};

// Feeds the sightings of one side, searched among frames kFrame apart; answers the index of the one
// that counted (-1 for none) and whether each one held the search on its side.
int countedAt(const std::vector<Sighting>& sightings, bool fromRight, std::vector<bool>* held = nullptr) {
    FaintTrace trace;
    for (size_t i = 0; i < sightings.size(); ++i) {
        const Sighting& s = sightings[i];
        const double t = s.frame * kFrame;
        const bool counted = trace.sighting(t, kFrame, s.similarity, s.column, fromRight);
        if (held) held->push_back(trace.following(t));
        if (counted) return static_cast<int>(i);
    }
    return -1;
}

// Columns seen at the given frames, as an object from the left would be; mirrored for the right.
std::vector<Sighting> at(const std::vector<std::pair<int, int>>& frameColumns, bool fromRight, float similarity = 0.85f) {
    std::vector<Sighting> out;
    for (auto [frame, column] : frameColumns) out.push_back({frame, similarity, fromRight ? 31 - column : column});
    return out;
}

TEST(FaintTraceTest, ATraceThatMovesOnSteadilyIsACrossing) {
    struct Case {
        const char* name;
        std::vector<std::pair<int, int>> seen;  // frame, column
        float similarity;
        int counted;
    } cases[] = {
        {"slow, every other frame", {{0, 1}, {2, 2}, {4, 3}, {6, 4}, {8, 5}, {10, 6}, {12, 7}}, 0.85f, 6},
        {"three columns a frame, seen every frame", {{0, 2}, {1, 5}, {2, 8}, {3, 11}}, 0.85f, 2},
        {"seen two frames apart, then every frame", {{0, 2}, {2, 8}, {3, 11}}, 0.85f, 2},
        {"six columns in one frame is no such object", {{0, 2}, {1, 8}, {2, 11}}, 0.85f, -1},
        {"a spot that stays", {{0, 5}, {2, 5}, {4, 5}, {6, 6}, {8, 5}, {10, 5}}, 0.85f, -1},
        {"not changed enough to be faint", {{0, 2}, {1, 5}, {2, 8}, {3, 11}}, 0.97f, -1},
        {"back and forth", {{0, 2}, {1, 6}, {2, 2}, {3, 6}, {4, 2}, {5, 6}}, 0.85f, -1},
        {"a pause longer than the gap", {{0, 1}, {2, 4}, {14, 7}, {16, 8}}, 0.85f, -1},
    };
    for (const auto& c : cases)
        for (bool fromRight : {false, true}) {
            SCOPED_TRACE(std::string(c.name) + (fromRight ? ", from the right" : ", from the left"));
            EXPECT_EQ(countedAt(at(c.seen, fromRight, c.similarity), fromRight), c.counted);
        }
}

TEST(FaintTraceTest, OnlyATraceMovingOnHoldsTheSearchOnItsSide) {
    for (bool fromRight : {false, true}) {
        SCOPED_TRACE(fromRight ? "from the right" : "from the left");
        std::vector<bool> held;
        // First seen (nothing to follow yet), moved on fast (held), stayed (let go), moved on a column
        // (let go: the sides taking turns see a slow trace often enough), moved on fast (held).
        EXPECT_EQ(countedAt(at({{0, 2}, {1, 4}, {2, 4}, {3, 5}, {4, 7}}, fromRight), fromRight, &held), -1);
        EXPECT_EQ(held, (std::vector<bool>{false, true, false, false, true}));
        // A still spot never holds the search: the other side is looked at in turn.
        held.clear();
        countedAt(at({{0, 5}, {2, 5}, {4, 5}}, fromRight), fromRight, &held);
        EXPECT_EQ(held, (std::vector<bool>{false, false, false}));
    }
}

// The other side's search sees a fast trace leave the picture: it moves the trace on only where the
// trace's own pace puts it, and only a trace that already moves fast.
TEST(FaintTraceTest, TheOtherSideSeesAFastTraceLeave) {
    struct Case {
        const char* name;
        std::vector<std::pair<int, int>> own;  // frame, column: this side's sightings
        int frame, column;                      // the other side's sighting
        bool counts;
    } cases[] = {
        {"where its pace puts it", {{0, 26}, {2, 20}}, 6, 8, true},
        {"three columns short of it", {{0, 26}, {2, 20}}, 6, 11, false},
        {"a slow trace", {{0, 26}, {2, 24}}, 6, 16, false},
        {"seen once only", {{2, 20}}, 6, 8, false},
        {"longer ago than the gap", {{0, 26}, {2, 20}}, 14, 0, false},
    };
    for (const auto& c : cases)
        for (bool fromRight : {false, true}) {
            SCOPED_TRACE(std::string(c.name) + (fromRight ? ", from the right" : ", from the left"));
            // Written for an object from the right; mirrored for one from the left.
            const auto column = [&](int col) { return fromRight ? col : 31 - col; };
            FaintTrace trace;
            for (auto [frame, col] : c.own) EXPECT_FALSE(trace.sighting(frame * kFrame, kFrame, 0.85f, column(col), fromRight));
            EXPECT_EQ(trace.passing(c.frame * kFrame, kFrame, 0.85f, column(c.column), fromRight), c.counts);
        }
}

// A fast trace its own side saw once only (its entry zone crossed in three frames, searched every
// other one): the other side's first sighting sets the pace, and the trace counts when the next one
// keeps to it. Two sightings far apart are no crossing: two spots flickering in the light, one on
// each side, would be.
TEST(FaintTraceTest, ATraceSeenOnceIsPacedByTheOtherSide) {
    constexpr double k25 = 1.0 / 25;
    struct Case {
        const char* name;
        int ownFrame, ownColumn;                  // this side's one sighting
        std::vector<std::pair<int, int>> other;   // frame, column: the other side's sightings
        int countedAt;                            // index into other, -1 for none
    } cases[] = {
        {"eighteen columns on at 3.6 a frame, then at its pace", 0, 25, {{5, 7}, {7, 0}}, 1},
        {"eighteen columns on, seen there once only", 0, 25, {{5, 7}}, -1},
        {"twelve columns on, then at its pace", 0, 26, {{3, 14}, {5, 7}}, 1},
        {"twelve columns on, then off its pace", 0, 26, {{3, 14}, {5, 1}}, -1},
        {"a column and a half a frame", 0, 26, {{4, 20}, {7, 15}}, 1},
        {"a column and a quarter a frame", 0, 26, {{4, 21}, {7, 17}}, -1},
        {"five columns a frame", 0, 26, {{4, 6}, {5, 1}}, -1},
        {"longer ago than the gap", 0, 29, {{8, 5}, {9, 2}}, -1},
    };
    for (const auto& c : cases)
        for (bool fromRight : {false, true}) {
            SCOPED_TRACE(std::string(c.name) + (fromRight ? ", from the right" : ", from the left"));
            // Written for an object from the right; mirrored for one from the left.
            const auto column = [&](int col) { return fromRight ? col : 31 - col; };
            FaintTrace trace;
            EXPECT_FALSE(trace.sighting(c.ownFrame * k25, k25, 0.9f, column(c.ownColumn), fromRight));
            int counted = -1;
            for (size_t i = 0; i < c.other.size() && counted < 0; ++i)
                if (trace.passing(c.other[i].first * k25, k25, 0.9f, column(c.other[i].second), fromRight))
                    counted = static_cast<int>(i);
            EXPECT_EQ(counted, c.countedAt);
        }
}

// Once a fast trace has its pace, a fainter sighting where that pace puts it still moves it on (a small
// object leaving the picture changes its last column less); the sighting that sets the pace may not be
// as faint.
TEST(FaintTraceTest, APacedTraceIsSeenFainterWhereItsPacePutsIt) {
    constexpr double k25 = 1.0 / 25;
    struct Case {
        const char* name;
        float pacing, next;  // similarities of the other side's two sightings
        int nextColumn;
        bool counts;
    } cases[] = {
        {"a little fainter, at its pace", 0.9f, 0.96f, 0, true},
        {"a little fainter, off its pace", 0.9f, 0.96f, 4, false},
        {"hardly changed at all", 0.9f, 0.98f, 0, false},
        {"the pace set by a sighting that faint", 0.96f, 0.9f, 0, false},
    };
    for (const auto& c : cases)
        for (bool fromRight : {false, true}) {
            SCOPED_TRACE(std::string(c.name) + (fromRight ? ", from the right" : ", from the left"));
            const auto column = [&](int col) { return fromRight ? col : 31 - col; };
            FaintTrace trace;
            EXPECT_FALSE(trace.sighting(0, k25, 0.9f, column(25), fromRight));
            EXPECT_FALSE(trace.passing(5 * k25, k25, c.pacing, column(7), fromRight));
            EXPECT_EQ(trace.passing(7 * k25, k25, c.next, column(c.nextColumn), fromRight), c.counts);
        }
}

// A slow track under way: once the detector has missed the object for longer than it takes to cross
// two columns, a faint sighting is its next point where the track's pace puts the object, and only
// while the track moves slowly enough for the detector to miss it in whole columns.
TEST(FaintTraceTest, ASlowTrackTakesItsFaintSightingsAsPoints) {
    // The track's points: columns 2, 3, 5 at frames 0, 3, 10 (three tenths of a column a frame), and
    // after frame 10 the detector reported nothing.
    const std::vector<std::pair<int, int>> slow = {{0, 2}, {3, 3}, {10, 5}};
    const std::vector<std::pair<int, int>> slowThenFaint = {{0, 2}, {3, 3}, {10, 5}, {17, 7}};
    struct Case {
        const char* name;
        std::vector<std::pair<int, int>> track;  // frame, column: the track's points
        int lastHit;                              // frame of the detector's last report
        int frame, column;                        // the faint sighting
        bool follows;
    } cases[] = {
        {"where its pace puts it, two columns on", slow, 10, 17, 7, true},
        {"a column past that", slow, 10, 17, 8, true},
        {"a column short of that", slow, 10, 17, 6, false},
        {"two columns past that", slow, 10, 17, 9, false},
        {"missed for under two columns' crossing", slow, 10, 16, 7, false},
        {"after a faint point, in its column", slowThenFaint, 10, 18, 7, true},
        {"after a faint point, in the next column", slowThenFaint, 10, 18, 8, true},
        {"after a faint point, behind it", slowThenFaint, 10, 18, 6, false},
        {"after a faint point, two columns on", slowThenFaint, 10, 18, 9, false},
        {"not after the last point", slowThenFaint, 10, 17, 7, false},
        {"half a column a frame", {{0, 2}, {4, 4}}, 4, 12, 8, false},
        {"under a fifth of a column a frame", {{0, 2}, {20, 5}}, 20, 40, 8, false},
        {"a fast track", {{0, 2}, {1, 4}, {2, 6}}, 2, 4, 10, false},
        {"a track standing still", {{0, 2}, {3, 2}}, 3, 20, 2, false},
        {"one point", {{0, 2}}, 0, 20, 2, false},
    };
    for (const auto& c : cases)
        for (bool fromRight : {false, true}) {
            SCOPED_TRACE(std::string(c.name) + (fromRight ? ", from the right" : ", from the left"));
            // Written for an object from the left; mirrored for one from the right.
            const auto column = [&](int col) { return fromRight ? 31 - col : col; };
            const int start = c.track.front().first;
            std::vector<live::TrackPoint> track;
            for (auto [frame, col] : c.track) {
                live::TrackPoint p;
                p.time = (frame - start) * kFrame;
                p.crop = {0, 0.15, 1, 0.7};
                p.box = {column(col) / 32.0, 0.2, 1 / 32.0, 0.2};
                track.push_back(p);
            }
            EXPECT_EQ(live::faintPointFollows(track, (c.frame - start) * kFrame, kFrame, (c.lastHit - start) * kFrame,
                                              column(c.column), fromRight),
                      c.follows);
        }
}

}  // namespace
