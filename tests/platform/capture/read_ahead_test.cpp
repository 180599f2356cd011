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

}  // namespace
