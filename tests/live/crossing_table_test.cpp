// A few generated crossings of each kind the live sweep measures, replayed lossless and
// lock-stepped through the Live Speed session: each gives its number within its bound, or is
// refused with the reason a user would read.
#include <gtest/gtest.h>

#include <algorithm>

#include "support/test_env.h"
#include "sweep_run.h"

namespace {

struct Crossing {
    const char* name;   // as the sweep names it
    double within;      // the number's largest error, a fraction of the truth; 0: no number
    const char* reason;  // the refusal in words when there is no number
};

class CrossingTableTest : public ::testing::TestWithParam<Crossing> {};

TEST_P(CrossingTableTest, GivesItsNumberOrSaysWhyNot) {
    const Crossing& c = GetParam();
    const std::vector<sweep::SweepCase> all = sweep::sweepCases({});
    const auto k = std::find_if(all.begin(), all.end(), [&](const sweep::SweepCase& s) { return s.name == c.name; });
    ASSERT_NE(k, all.end()) << "no such crossing";
    sweep::RunOptions options;
#if defined(__SANITIZE_THREAD__)
    options.decoderThreads = 1;  // FFmpeg's threads hand frames over through atomics the sanitizer cannot see into
#endif
    const sweep::Outcome o = sweep::runCase(*k, testenv::freshDir("crossing") / "clip.mp4", options);
    if (c.within > 0) {
        ASSERT_EQ(o.kind, sweep::Outcome::number) << o.reason;
        EXPECT_LE(std::abs(o.error), c.within) << o.speed << " m/s for " << k->truth;
    } else {
        EXPECT_EQ(o.kind, sweep::Outcome::refused) << o.speed << " m/s for " << k->truth;
        EXPECT_EQ(o.reason, c.reason);
    }
}

// clang-format off
INSTANTIATE_TEST_SUITE_P(Sweep, CrossingTableTest, ::testing::Values(
    // Clean: slow, fast from the right at 25 frames a second (its start), and a box between.
    Crossing{"clean/1280x720/scene3/box60/30fps/+350px/s", 0.02, ""},
    Crossing{"clean/1280x720/scene2/ball60/25fps/-3600px/s", 0.02, ""},
    Crossing{"clean/1280x720/scene1/box60/25fps/-2200px/s", 0.02, ""},
    // A light flickering at 100 Hz, seen at 30 frames a second.
    Crossing{"flicker/1280x720/scene2/box60/30fps/+700px/s", 0.03, ""},
    Crossing{"flicker/1280x720/scene3/ball60/30fps/-1400px/s", 0.03, ""},
    // A plain post on a bin's first level where the object enters, which the brighter frames'
    // correction can carry a level down over the bin's edge; a box from the right over a scene with
    // such posts; a fast one, whose few frames leave no time to lose on a post.
    Crossing{"flicker/1280x720/scene1/ball60/30fps/+350px/s", 0.03, ""},
    Crossing{"flicker/1280x720/scene3/box60/30fps/-350px/s", 0.03, ""},
    Crossing{"flicker/1280x720/scene1/box60/30fps/+2200px/s", 0.03, ""},
    // Pictures between bars.
    Crossing{"aspect/640x480/scene1/ball60/30fps/+1400px/s", 0.02, ""},
    Crossing{"aspect/1080x720/scene1/box60/30fps/-700px/s", 0.02, ""},
    // A column a frame, and one edge found a column early: its columns read 3.4 % low, the edges
    // placed inside them line up and measure it.
    Crossing{"aspect/1080x720/scene1/box60/30fps/-1400px/s", 0.02, ""},
    // Nine points over the picture spread across the detector's 32 columns.
    Crossing{"aspect/960x720/scene1/ball60/30fps/-3600px/s", 0.02, ""},
    // A slow box whose back the detector shows while its front is taken into the references.
    Crossing{"aspect/640x480/scene1/box60/30fps/-350px/s", 0.02, ""},
    // Nine points over 18 columns whose edges line up.
    Crossing{"aspect/640x480/scene1/box60/30fps/-3600px/s", 0.02, ""},
    // Eleven points whose columns are a clean rounding of a speed 3 % low: measured from where the
    // object's edge lay inside them.
    Crossing{"aspect/640x480/scene1/ball60/30fps/+3600px/s", 0.02, ""},
    Crossing{"portrait/720x1280/scene1/ball60/30fps/+350px/s", 0.03, ""},
    // An upright picture fills the detector's columns as a 16:9 one does: fast crossings line up,
    // and a slow ball stretched long across them is followed by its front, not by its back.
    Crossing{"portrait/720x1280/scene1/box60/30fps/+1400px/s", 0.02, ""},
    Crossing{"portrait/720x1280/scene1/ball60/30fps/-3600px/s", 0.02, ""},
    Crossing{"portrait/720x1280/scene1/box60/30fps/-700px/s", 0.02, ""},
    Crossing{"portrait/720x1280/scene1/ball60/30fps/+150px/s", 0.02, ""},
    // Object sizes: a 40 px ball is followed, a 24 px box is too small and says so, also when it
    // crosses an entry zone in four frames.
    Crossing{"sizes/1280x720/scene2/ball40/30fps/+700px/s", 0.02, ""},
    // A slow 40 px ball that the detector reports in its first frames only: its faint trace, column
    // by column, carries the track. Both ways.
    Crossing{"sizes/1280x720/scene2/ball40/30fps/+350px/s", 0.02, ""},
    Crossing{"sizes/1280x720/scene2/ball40/30fps/-350px/s", 0.02, ""},
    // Ten points after a frame without a hit, one edge placed a third of a column behind: its
    // columns bend, its edges line up.
    Crossing{"sizes/1280x720/scene2/ball40/30fps/-2200px/s", 0.02, ""},
    Crossing{"sizes/1280x720/scene2/box24/30fps/-700px/s", 0, "object too small for the detector"},
    Crossing{"sizes/1280x720/scene2/box24/30fps/+3600px/s", 0, "object too small for the detector"},
    // ... and when its own entry zone sees it twice and the other side's sees it leave.
    Crossing{"sizes/1280x720/scene2/box24/30fps/-3600px/s", 0, "object too small for the detector"},
    // At 25 frames a second: 24 px objects whose own entry zone sees their trace once, the other
    // side's twice at its pace (the ball's last sighting fainter); a slow 40 px box the detector
    // reports now and then, a second or so apart, while its faint trace goes on between; a fast
    // 40 px ball first reported a column before its entry zone's far edge, past that zone by the
    // next frame.
    Crossing{"sizes/1280x720/scene2/box24/25fps/+3600px/s", 0, "object too small for the detector"},
    Crossing{"sizes/1280x720/scene2/ball24/25fps/+3600px/s", 0, "object too small for the detector"},
    Crossing{"sizes/1280x720/scene2/box40/25fps/-150px/s", 0, "object too small for the detector"},
    Crossing{"sizes/1280x720/scene2/ball40/25fps/-3600px/s", 0, "too fast for the frame rate"},
    Crossing{"sizes/1280x720/scene2/box200/30fps/+2200px/s", 0.02, ""}),
    [](const auto& info) {
        std::string name;
        for (const char* p = info.param.name; *p; ++p)
            name += *p == '+' ? 'p' : *p == '-' ? 'm' : isalnum(static_cast<unsigned char>(*p)) ? *p : '_';
        return name;
    });
// clang-format on

}  // namespace
