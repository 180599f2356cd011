// The record beside a movie: the points marked on it kept among its other keys, an older record
// with only a view angle read as before, and points that do not fit the movie left unread.
#include "video/movie_points.h"

#include <gtest/gtest.h>

#include <fstream>

#include "support/test_env.h"
#include "video/movie_capture_rate.h"
#include "video/movie_view_angle.h"

namespace video {
namespace {

namespace fs = std::filesystem;

void writeRecord(const fs::path& movie, const std::string& json) {
    std::ofstream(viewAngleRecord(movie), std::ios::binary) << json;
}

const MarkedPoints kPoints{{0.1, {100, 300, 40, 40}}, MarkedPoint{0.8, {770, 300, 40, 40}}};

TEST(MoviePointsTest, KeptBesideTheViewAngleWhicheverIsWrittenFirst) {
    const fs::path dir = testenv::freshDir("points");
    const fs::path movie = dir / "video01.mov";
    ASSERT_TRUE(writeMovieViewAngle(movie, 64));
    ASSERT_TRUE(writeMoviePoints(movie, kPoints));
    EXPECT_EQ(readMovieViewAngle(movie), 64.0);
    EXPECT_EQ(readMoviePoints(movie, 1.5, FrameSize{}), kPoints);
    ASSERT_TRUE(writeMovieViewAngle(movie, 50));  // a new angle keeps the points
    EXPECT_EQ(readMoviePoints(movie, 1.5, FrameSize{}), kPoints);
    EXPECT_EQ(readMovieViewAngle(movie), 50.0);

    // New points replace the old ones; an object-tracker run started on the in frame has no out.
    const MarkedPoints inOnly{{0.25, {200, 100, 60, 30}}, std::nullopt};
    ASSERT_TRUE(writeMoviePoints(movie, inOnly));
    EXPECT_EQ(readMoviePoints(movie, 1.5, FrameSize{}), inOnly);
    EXPECT_EQ(readMovieViewAngle(movie), 50.0);

    // A record written before the points were kept reads as it did.
    writeRecord(movie, "{\"viewAngle\":64.0}\n");
    EXPECT_EQ(readMovieViewAngle(movie), 64.0);
    EXPECT_FALSE(readMoviePoints(movie, 1.5, FrameSize{}));
    EXPECT_FALSE(readMoviePoints(dir / "none.mov", 1.5, FrameSize{}));
}

TEST(MoviePointsTest, PointsThatDoNotFitTheMovieAreNotRead) {
    const fs::path movie = testenv::freshDir("stale") / "video01.mov";
    const std::string out = ",\"outPoint\":{\"time\":0.8,\"x\":770,\"y\":300,\"w\":40,\"h\":40}";
    struct Case {
        const char* name;
        std::string record;
    } cases[] = {
        {"in beyond the movie's end", "{\"inPoint\":{\"time\":2.5,\"x\":100,\"y\":300,\"w\":40,\"h\":40}}"},
        {"in before its start", "{\"inPoint\":{\"time\":-0.1,\"x\":100,\"y\":300,\"w\":40,\"h\":40}" + out + "}"},
        {"out before in", "{\"inPoint\":{\"time\":0.9,\"x\":100,\"y\":300,\"w\":40,\"h\":40}" + out + "}"},
        {"out beyond the end",
         "{\"inPoint\":{\"time\":0.1,\"x\":100,\"y\":300,\"w\":40,\"h\":40},"
         "\"outPoint\":{\"time\":1.6,\"x\":770,\"y\":300,\"w\":40,\"h\":40}}"},
        {"rectangle off the frame", "{\"inPoint\":{\"time\":0.1,\"x\":1300,\"y\":300,\"w\":40,\"h\":40}" + out + "}"},
        {"rectangle of no size", "{\"inPoint\":{\"time\":0.1,\"x\":100,\"y\":300,\"w\":0,\"h\":40}" + out + "}"},
        {"a text for a number", "{\"inPoint\":{\"time\":\"0.1\",\"x\":100,\"y\":300,\"w\":40,\"h\":40}" + out + "}"},
        {"out not a point", "{\"inPoint\":{\"time\":0.1,\"x\":100,\"y\":300,\"w\":40,\"h\":40},\"outPoint\":7}"},
        {"no object", "[1,2]"},
        {"half a file", "{\"inPoint\":{\"time\":0.1,"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        writeRecord(movie, c.record);
        EXPECT_FALSE(readMoviePoints(movie, 1.5, FrameSize{}));
    }
    writeRecord(movie, "{\"inPoint\":{\"time\":0.1,\"x\":100,\"y\":300,\"w\":40,\"h\":40}" + out + "}");
    EXPECT_EQ(readMoviePoints(movie, 1.5, FrameSize{}), kPoints) << "the cases differ from a fitting record in one value";
    // On a 640 x 480 movie the same out point lies off the picture; points inside it are read.
    EXPECT_FALSE(readMoviePoints(movie, 1.5, {640, 480}));
    writeRecord(movie, "{\"inPoint\":{\"time\":0.1,\"x\":100,\"y\":300,\"w\":40,\"h\":40},"
                       "\"outPoint\":{\"time\":0.8,\"x\":570,\"y\":300,\"w\":40,\"h\":40}}");
    EXPECT_TRUE(readMoviePoints(movie, 1.5, {640, 480}));
}

// The filming rate is kept beside the angle and the points, and its question says where the figure
// it is filled in with comes from.
TEST(MovieCaptureRateTest, KeptWithTheMovieAndAskedWithItsSource) {
    const fs::path movie = testenv::freshDir("capture-rate") / "video01.mov";
    ASSERT_TRUE(writeMovieViewAngle(movie, 64));
    ASSERT_TRUE(writeMoviePoints(movie, kPoints));
    EXPECT_FALSE(readMovieCaptureRate(movie));
    ASSERT_TRUE(writeMovieCaptureRate(movie, 240));
    EXPECT_EQ(readMovieCaptureRate(movie), 240.0);
    EXPECT_EQ(readMovieViewAngle(movie), 64.0);
    EXPECT_EQ(readMoviePoints(movie, 1.5, FrameSize{}), kPoints);
    std::string why;
    EXPECT_FALSE(writeMovieCaptureRate(movie, 0, &why));
    EXPECT_FALSE(why.empty());
    EXPECT_EQ(readMovieCaptureRate(movie), 240.0);

    EXPECT_NEAR(filmedPerMovieSecond(29.97, 240), 29.97 / 240, 1e-12);
    EXPECT_EQ(filmedPerMovieSecond(30, 0), 1.0);
    const struct {
        std::optional<double> kept, stated;
        double prefill;
        const char* says;
    } cases[] = {
        {240.0, 120.0, 240, "240 fps, kept with the movie."},
        {std::nullopt, 240.0, 240, "240 fps, the filming rate the file states; it plays at 29.97 fps."},
        {std::nullopt, std::nullopt, 29.97, "29.97 fps, the rate the movie plays at"},
    };
    for (const auto& c : cases) {
        const CaptureRateQuestion q = captureRateQuestion(c.kept, c.stated, 29.97);
        EXPECT_EQ(q.prefill, c.prefill);
        EXPECT_NE(q.message.find(c.says), std::string::npos) << q.message;
    }
}

}  // namespace
}  // namespace video
