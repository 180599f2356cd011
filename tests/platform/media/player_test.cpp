/*
 * Plays movies whose frames carry their index as a code in the picture, so what FramePlayer shows
 * can be checked against what it reports. The fixture writes an even and an uneven movie once for
 * its tests, and each test opens its own players on them; the B-frame tests write their own
 * movies. Players are moved by seek and step, and each move starts from where the last one ended,
 * so the order of the rows in the step table matters.
 */
#include <gtest/gtest.h>

#include "movie_fixtures.h"
#include "platform/media/frame_player.h"
#include "support/test_env.h"

namespace {

using media::FramePlayer;

// The movies are written once per suite and only read afterwards, so the tests can share them in
// any order. The even one has 75 frames at 30 a second, 2.5 seconds in all.
class Player : public ::testing::Test {
protected:
    static void SetUpTestSuite() {
        even_ = (testenv::freshDir("player") / "even.mov").string();
        fixtures::writeMovie(even_, fixtures::evenTimes(75, 30), media::MovieWriter::Codec::h264);
        variable_ = (testenv::freshDir("player-vfr") / "vfr.mov").string();
        fixtures::writeMovie(variable_, {0, 0.010, 0.045, 0.050, 0.120, 0.121, 0.300});
    }
    static std::string even_, variable_;

    // Four accounts of the position have to agree: the reported index, the code read from the
    // picture, the player's time and the image's own time. The index must be a valid one, as it
    // looks up the frame time.
    static void expectShown(const FramePlayer& p, int index, const std::string& what) {
        EXPECT_EQ(p.currentIndex(), index) << what;
        EXPECT_EQ(fixtures::indexOf(p.image()), index) << what;
        EXPECT_DOUBLE_EQ(p.currentTime(), p.frameTimes()[size_t(index)]) << what;
        EXPECT_DOUBLE_EQ(p.image().time, p.currentTime()) << what;
    }
};
std::string Player::even_, Player::variable_;

TEST_F(Player, OpensOnTheFirstFrameWithEveryFrameTime) {
    auto p = FramePlayer::open(variable_);
    ASSERT_TRUE(p);
    const std::vector<double> expected = {0, 0.010, 0.045, 0.050, 0.120, 0.121, 0.300};
    ASSERT_EQ(p->frameTimes().size(), expected.size());
    // Times may be off by one tick of 1/90000 second, from rounding to the movie's clock.
    for (size_t i = 0; i < expected.size(); ++i) EXPECT_NEAR(p->frameTimes()[i], expected[i], 1.0 / 90000);
    expectShown(*p, 0, "open");
    EXPECT_EQ(p->width(), fixtures::kWidth);
}

TEST_F(Player, SeekShowsTheFrameThatCoversTheTime) {
    struct Case {
        const std::string* movie;
        double time;
        int index;
    };
    // A frame covers the time from its own start up to the next frame's: 1.01 * 30 = 30.3 shows
    // frame 30, and 0.99 * 30 = 29.7 shows 29. In the uneven movie 0.2 lies between 0.121 and
    // 0.300, so frame 5. Times outside the movie give the first or last frame.
    const Case cases[] = {
        {&even_, 1.0, 30},  {&even_, 1.01, 30},  {&even_, 0.99, 29},   {&even_, 2.0 + 1 / 60.0, 60},
        {&even_, 0.5, 15},  {&even_, -3, 0},     {&even_, 100, 74},    {&even_, 1.9, 57},
        {&variable_, 0.049, 2}, {&variable_, 0.05, 3}, {&variable_, 0.2, 5}, {&variable_, 0.11, 3},
    };
    // One player per movie serves all its cases, so the seeks run both forwards and backwards from
    // the previous position.
    auto even = FramePlayer::open(even_);
    auto variable = FramePlayer::open(variable_);
    ASSERT_TRUE(even && variable);
    for (const Case& c : cases) {
        FramePlayer& p = c.movie == &even_ ? *even : *variable;
        std::string why;
        ASSERT_TRUE(p.seek(c.time, &why)) << why;
        expectShown(p, c.index, "seek " + std::to_string(c.time));
    }
}

TEST_F(Player, StepsForwardAndBackAcrossKeyFramesAndStopsAtTheEnds) {
    auto p = FramePlayer::open(even_);
    ASSERT_TRUE(p);
    ASSERT_TRUE(p->seek(1.0));
    struct Step {
        int n;
        bool moves;
        int index;
    };
    // Each row starts where the one before ended, the first at frame 30. A step past an end stops
    // at the end and still counts as a move (3 - 100 gives 0); only a step that starts at that end
    // returns false and changes nothing.
    const Step steps[] = {{1, true, 31}, {-2, true, 29}, {-1, true, 28}, {5, true, 33}, {-30, true, 3},
                          {-100, true, 0}, {-1, false, 0}, {1, true, 1}, {100, true, 74}, {1, false, 74},
                          {-1, true, 73}};
    for (const Step& s : steps) {
        EXPECT_EQ(p->canStep(s.n), s.moves);
        EXPECT_EQ(p->step(s.n), s.moves) << "step " << s.n;
        expectShown(*p, s.index, "step " + std::to_string(s.n));
    }
}

TEST_F(Player, EveryFrameInTurnByStepping) {
    auto p = FramePlayer::open(even_);
    ASSERT_TRUE(p);
    for (int i = 1; i < 75; ++i) {
        ASSERT_TRUE(p->step(1));
        ASSERT_EQ(fixtures::indexOf(p->image()), i);
    }
    for (int i = 73; i >= 0; --i) {
        ASSERT_TRUE(p->step(-1));
        ASSERT_EQ(fixtures::indexOf(p->image()), i);
    }
}

TEST(PlayerReordered, SeeksAndStepsThroughBFrames) {
    const std::string path = (testenv::freshDir("player-b") / "b.mov").string();
    fixtures::writeReorderedMovie(path, 45);
    auto p = FramePlayer::open(path);
    ASSERT_TRUE(p);
    ASSERT_EQ(p->frameTimes().size(), 45u);
    // The order mixes both directions and crosses from one group of pictures to another. It ends
    // on 29, where the backward steps below begin.
    for (int i : {16, 15, 14, 30, 44, 1, 0, 29}) {
        ASSERT_TRUE(p->seek(p->frameTimes()[size_t(i)]));
        EXPECT_EQ(fixtures::indexOf(p->image()), i) << "seek to frame " << i;
        EXPECT_EQ(p->currentIndex(), i);
    }
    for (int i = 28; i >= 10; --i) {
        ASSERT_TRUE(p->step(-1));
        ASSERT_EQ(fixtures::indexOf(p->image()), i);
    }
}

TEST(PlayerReordered, AStepBackDecodesAtMostOneGroupOfPictures) {
    // Key frames every 15 frames, B-frames between: a step back decodes from the key frame at or
    // before the frame it shows, never from one further back.
    const std::string path = (testenv::freshDir("player-gop") / "b.mov").string();
    fixtures::writeReorderedMovie(path, 60);
    auto p = FramePlayer::open(path);
    ASSERT_TRUE(p);
    ASSERT_TRUE(p->seek(p->frameTimes().back()));
    for (int i = 58; i >= 0; --i) {
        const long before = p->decodedFrames();
        ASSERT_TRUE(p->step(-1));
        ASSERT_EQ(fixtures::indexOf(p->image()), i);
        // With key frames at 0, 15, 30 and 45 the dearest step back is to the last frame of a
        // group: frame 14 needs frames 0 to 14, which is 15 pictures.
        EXPECT_LE(p->decodedFrames() - before, 15) << "step back to frame " << i;
    }
    // Forward steps go on from the shown frame.
    const long before = p->decodedFrames();
    ASSERT_TRUE(p->step(1));
    // The loop ended on frame 0, so showing frame 1 should cost one more picture and no new start
    // from the key frame.
    EXPECT_EQ(p->decodedFrames() - before, 1);
}

}  // namespace
