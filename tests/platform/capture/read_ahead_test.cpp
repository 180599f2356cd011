#include <gtest/gtest.h>

#include <cmath>

#include "platform/media/movie_fixtures.h"
#include "platform/capture/read_ahead.h"
#include "support/test_env.h"

namespace {

std::unique_ptr<media::MovieReader> reader(const std::string& path) {
    std::string error;
    auto r = media::MovieReader::open(path, {}, &error);
    EXPECT_TRUE(r) << error;
    return r;
}

// Decoded ahead, the frames still come in presentation order with the movie's times, B-frames
// included, and reading ends as the reader's does.
TEST(ReadAhead, FramesComeInTheReadersOrderWithItsTimes) {
    const auto path = (testenv::freshDir("read_ahead_order") / "clip.mp4").string();
    fixtures::writeReorderedMovie(path, 20);
    for (const size_t depth : {size_t(1), size_t(3)}) {
        SCOPED_TRACE(depth);
        auto plain = reader(path);
        ASSERT_TRUE(plain);
        capture::ReadAhead ahead(reader(path), depth);
        int count = 0;
        while (auto expected = plain->nextFrame()) {
            const auto frame = ahead.next();
            ASSERT_TRUE(frame) << count;
            EXPECT_EQ(frame->time(), expected->time());
            EXPECT_EQ(fixtures::indexOf(*frame), fixtures::indexOf(*expected));
            ++count;
        }
        EXPECT_EQ(count, 20);
        EXPECT_FALSE(ahead.next());
        EXPECT_EQ(ahead.status(), media::MovieReader::Status::completed);
    }
}

// Letting go in the middle, with the decoding thread waiting for room, stops it.
TEST(ReadAhead, StopsWhileFramesAreStillAhead) {
    const auto path = (testenv::freshDir("read_ahead_stop") / "clip.mp4").string();
    fixtures::writeReorderedMovie(path, 20);
    auto ahead = std::make_unique<capture::ReadAhead>(reader(path), 1);
    ASSERT_TRUE(ahead->next());
    ahead.reset();
}

// A caller that wants the pixels of some frames only: those are converted on the decoding thread,
// the others are passed over with their times; either way they come in the reader's order, and
// reading stands as "reading" until the last one has been taken.
TEST(ReadAhead, ConvertsAheadTheFramesAskedForAndPassesOverTheRest) {
    const auto path = (testenv::freshDir("read_ahead_skip") / "clip.mp4").string();
    fixtures::writeReorderedMovie(path, 20);
    auto plain = reader(path);
    ASSERT_TRUE(plain);
    std::vector<image::FramePtr> expected;
    while (auto f = plain->nextFrame()) expected.push_back(f);
    ASSERT_EQ(expected.size(), 20u);

    const auto wanted = [](long index) { return index % 3 == 0; };
    capture::ReadAhead ahead(reader(path), 2, wanted);
    for (long i = 0; i < 20; ++i) {
        SCOPED_TRACE(i);
        EXPECT_EQ(ahead.status(), media::MovieReader::Status::reading);
        if (wanted(i)) {
            const auto frame = ahead.next();
            ASSERT_TRUE(frame);
            EXPECT_EQ(frame->time(), expected[i]->time());
            EXPECT_EQ(fixtures::indexOf(*frame), fixtures::indexOf(*expected[i]));
        } else if (i % 2 == 0) {
            const auto time = ahead.skip();  // passed over
            ASSERT_TRUE(time);
            EXPECT_EQ(*time, expected[i]->time());
        } else {
            const auto frame = ahead.next();  // not asked for ahead: converted on the caller's thread
            ASSERT_TRUE(frame);
            EXPECT_EQ(fixtures::indexOf(*frame), fixtures::indexOf(*expected[i]));
        }
    }
    EXPECT_FALSE(ahead.skip());
    EXPECT_FALSE(ahead.next());
    EXPECT_EQ(ahead.status(), media::MovieReader::Status::completed);
}

// Stopped half-way, with frames decoded ahead and the decoding thread waiting for room: nothing
// more comes, reading stands as cancelled, and letting go ends the thread.
TEST(ReadAhead, CancelledHalfWayDeliversNothingMore) {
    const auto path = (testenv::freshDir("read_ahead_cancel") / "clip.mp4").string();
    fixtures::writeReorderedMovie(path, 20);
    for (const bool convertAhead : {false, true}) {
        SCOPED_TRACE(convertAhead);
        capture::ReadAhead ahead(reader(path), 3, [convertAhead](long) { return convertAhead; });
        for (int i = 0; i < 10; ++i) ASSERT_TRUE(i % 2 ? ahead.next() != nullptr : ahead.skip().has_value()) << i;
        ahead.cancel();
        EXPECT_EQ(ahead.status(), media::MovieReader::Status::cancelled);
        EXPECT_FALSE(ahead.next());
        EXPECT_FALSE(ahead.skip());
        EXPECT_EQ(ahead.status(), media::MovieReader::Status::cancelled);
    }
}

}  // namespace
