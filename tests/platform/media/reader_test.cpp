/*
 * Reads movies made by the fixtures and checks which frames come back, at what times and with what
 * levels. Most tests go through readAll, which runs a reader to its end and returns the times, the
 * indices decoded from the pictures and the final status; the tests of cancelling, track
 * properties and sample range drive MovieReader directly. Because the index comes from the picture
 * itself, a wrong frame with the right time is still caught.
 */
#include <gtest/gtest.h>

#include <atomic>
#include <thread>

#include "movie_fixtures.h"
#include "platform/media/movie_probe.h"
#include "platform/media/movie_reader.h"
#include "support/test_env.h"

namespace {

using media::MovieReader;
using media::MovieWriter;

// The tolerance for stored times, which are rounded to this clock.
constexpr double kTick = 1.0 / 90000;

// times and indices run in parallel, one entry for each frame delivered, in the order of delivery.
struct Read {
    std::vector<double> times;
    std::vector<int> indices;
    MovieReader::Status status;
};

// Reads through nextImage or nextFrame, as bgra says, until one returns nothing. It uses EXPECT
// because ASSERT is not allowed in a function that returns a value; a movie that does not open
// gives an empty record and a recorded failure.
Read readAll(const std::string& path, MovieReader::Options options = {}, bool bgra = false) {
    std::string error;
    auto reader = MovieReader::open(path, options, &error);
    EXPECT_TRUE(reader) << error;
    Read r{};
    if (!reader) return r;
    for (;;) {
        if (bgra) {
            auto img = reader->nextImage();
            if (!img) break;
            r.times.push_back(img->time);
            r.indices.push_back(fixtures::indexOf(*img));
        } else {
            auto f = reader->nextFrame();
            if (!f) break;
            r.times.push_back(f->time());
            r.indices.push_back(fixtures::indexOf(*f));
        }
    }
    std::string why;
    // Asked after the loop, because an empty result alone does not tell a completed read from one
    // that was cancelled or failed.
    r.status = reader->status(&why);
    EXPECT_EQ(why, "");
    return r;
}

struct TimesCase {
    std::string name;
    std::vector<double> captureTimes;  // seconds on the capture clock
    MovieWriter::Codec codec;
};
void PrintTo(const TimesCase& c, std::ostream* os) { *os << c.name; }

class ExactTimes : public ::testing::TestWithParam<TimesCase> {};

// The movie keeps the capture times, less the first one, to the tick; nothing is assumed about
// an even rate, and a frame the camera dropped stays a gap.
TEST_P(ExactTimes, EveryFrameComesBackAtItsCaptureTime) {
    const TimesCase& c = GetParam();
    const std::string path = (testenv::freshDir("times") / "m.mov").string();
    fixtures::writeMovie(path, c.captureTimes, c.codec);
    // Both kinds of output are read in full, so the images and the NV12 frames have to agree on
    // times and order.
    for (bool bgra : {false, true}) {
        const Read r = readAll(path, {}, bgra);
        ASSERT_EQ(r.times.size(), c.captureTimes.size()) << (bgra ? "bgra" : "nv12");
        for (size_t i = 0; i < r.times.size(); ++i) {
            // The movie's clock starts at the first frame. The "monotonicClock" case starts at
            // 81234.56789, yet its first frame comes back at 0.
            EXPECT_NEAR(r.times[i], c.captureTimes[i] - c.captureTimes[0], kTick) << "frame " << i;
            EXPECT_EQ(r.indices[i], int(i));
        }
        EXPECT_EQ(r.status, MovieReader::Status::completed);
    }
}

// Erases from the back, so the positions still to be removed do not shift; gone must therefore be
// in ascending order. For {3, 7, 8} it removes 8, then 7, then 3, and twelve frames become nine.
std::vector<double> withoutFrames(std::vector<double> t, std::vector<size_t> gone) {
    for (auto it = gone.rbegin(); it != gone.rend(); ++it) t.erase(t.begin() + long(*it));
    return t;
}

std::vector<TimesCase> timesCases() {
    const std::pair<const char*, std::vector<double>> movies[] = {
        {"even", fixtures::evenTimes(12, 30)},
        {"variable", {0, 0.010, 0.045, 0.050, 0.120, 0.121, 0.300, 0.3333}},
        {"missing", withoutFrames(fixtures::evenTimes(12, 30), {3, 7, 8})},
        {"monotonicClock", fixtures::evenTimes(10, 240, 81234.56789)},
    };
    std::vector<TimesCase> cases;
    for (const auto& [name, times] : movies) {
        // The codec's suffix keeps the generated test names distinct, which gtest requires.
        cases.push_back({std::string(name) + "H264", times, MovieWriter::Codec::h264});
        cases.push_back({std::string(name) + "Mjpeg", times, MovieWriter::Codec::mjpeg});
    }
    return cases;
}

INSTANTIATE_TEST_SUITE_P(Movies, ExactTimes, ::testing::ValuesIn(timesCases()),
                         [](const auto& info) { return info.param.name; });

class Range : public ::testing::Test {
protected:
    static void SetUpTestSuite() {
        even_ = (testenv::freshDir("range") / "even.mov").string();
        fixtures::writeMovie(even_, fixtures::evenTimes(75, 30), MovieWriter::Codec::h264);  // key frames every 30
        variable_ = (testenv::freshDir("range-vfr") / "vfr.mov").string();
        fixtures::writeMovie(variable_, {0, 0.010, 0.045, 0.050, 0.120, 0.121, 0.300});
    }
    static std::string even_, variable_;
};
std::string Range::even_, Range::variable_;

// The first frame delivered is the one on screen at the start time: the last one at or before it.
TEST_F(Range, StartsWithTheFrameThatCoversTheStartTime) {
    struct Case {
        const std::string* movie;
        double start;
        std::optional<double> duration;
        std::vector<int> expected;  // frame indices
    };
    // Both ends are included: span(10, 14) is five frames.
    auto span = [](int from, int to) {
        std::vector<int> v;
        for (int i = from; i <= to; ++i) v.push_back(i);
        return v;
    };
    // Frames before start + duration are delivered, and one exactly at that time is not: 10/30 for
    // 5/30 stops before frame 15, while starting 0.001 later lets 15 in. A negative start is not
    // moved to 0, so -1 for 1.5 ends at 0.5, again before frame 15. A duration of 0 still gives
    // the covering frame, and a start past the end gives none, yet completes.
    const Case cases[] = {
        {&even_, 10 / 30.0, 5 / 30.0, span(10, 14)},
        {&even_, 10 / 30.0 + 0.001, 5 / 30.0, span(10, 15)},
        {&even_, 10 / 30.0 - 0.001, 5 / 30.0, span(9, 14)},
        {&even_, 44 / 30.0 + 0.01, 3 / 30.0, span(44, 47)},  // in the middle of a group of pictures
        {&even_, 70 / 30.0, std::nullopt, span(70, 74)},
        {&even_, -1, 1.5, span(0, 14)},
        {&even_, 2.0, 0, {60}},
        {&even_, 30, std::nullopt, {}},
        {&variable_, 0.04, 0.02, {1, 2, 3}},
        {&variable_, 0.2, std::nullopt, {5, 6}},
        {&variable_, 0.121, 0.1, {5}},
    };
    for (const Case& c : cases) {
        MovieReader::Options o;
        o.start = c.start;
        o.duration = c.duration;
        const Read r = readAll(*c.movie, o);
        EXPECT_EQ(r.indices, c.expected) << "start " << c.start;
        EXPECT_EQ(r.status, MovieReader::Status::completed);
    }
}

TEST_F(Range, NominalRateDurationAndSizeOfTheTrack) {
    auto reader = MovieReader::open(even_, {});
    ASSERT_TRUE(reader);
    EXPECT_EQ(reader->width(), fixtures::kWidth);
    EXPECT_EQ(reader->height(), fixtures::kHeight);
    EXPECT_NEAR(reader->frameRate(), 30, 1e-6);
    EXPECT_NEAR(reader->duration(), 2.5, 1e-6);

    auto probe = media::MovieProbe::read(variable_);
    ASSERT_TRUE(probe);
    EXPECT_EQ(probe->videoTracks, 1);
    // The last frame has no successor to end it, so the movie's length counts 1/30 second for it
    // after its start at 0.300.
    EXPECT_NEAR(probe->duration, 0.300 + 1 / 30.0, 1e-4);
}

TEST_F(Range, CancelStopsReadingAtTheNextFrame) {
    auto reader = MovieReader::open(even_, {});
    ASSERT_TRUE(reader);
    // One frame is read first, so that the cancel falls in the middle of a read.
    ASSERT_TRUE(reader->nextFrame());
    reader->cancel();
    EXPECT_EQ(reader->status(), MovieReader::Status::cancelled);
    EXPECT_FALSE(reader->nextFrame());
    EXPECT_FALSE(reader->nextImage());
    EXPECT_EQ(reader->status(), MovieReader::Status::cancelled);
}

TEST_F(Range, CancelFromAnotherThreadEndsAReadInProgress) {
    auto reader = MovieReader::open(even_, {});
    ASSERT_TRUE(reader);
    std::atomic<int> frames{0};
    // The main thread waits for the first frame before it cancels, so that the read is really
    // under way. It also watches the status: if reading ended without a frame, the count would
    // stay 0 and the wait would not finish.
    std::thread readThread([&] {
        while (reader->nextFrame()) ++frames;
    });
    while (frames.load() == 0 && reader->status() == MovieReader::Status::reading) std::this_thread::yield();
    reader->cancel();
    // Joined before the checks, so the count is final and the thread no longer uses the reader or
    // the counter.
    readThread.join();
    // Either the cancel arrived before the last frame or reading had already completed.
    EXPECT_NE(reader->status(), MovieReader::Status::reading);
    EXPECT_LE(frames.load(), 75);
}

// With B-frames the key frame a seek finds can be shown after the start time; the reader must
// still begin with the frame that covers it.
TEST(ReaderRange, ReorderedFramesStartAtTheCoveringFrame) {
    const std::string path = (testenv::freshDir("reordered") / "b.mov").string();
    fixtures::writeReorderedMovie(path, 60);
    const Read all = readAll(path);
    ASSERT_EQ(all.indices.size(), 60u);
    for (size_t i = 0; i < all.indices.size(); ++i) {
        EXPECT_EQ(all.indices[i], int(i));
        EXPECT_NEAR(all.times[i] - all.times[0], i / 30.0, 1e-6);
    }
    // These starts lie on both sides of the key frames at 15 and 30, and at the movie's last
    // frame.
    for (int first : {1, 14, 15, 16, 29, 31, 44, 59}) {
        MovieReader::Options o;
        // A start slightly inside the frame puts the end slightly past first + 2, so three frames
        // are due; from 59, the last frame, only one.
        o.start = all.times[size_t(first)] + 0.001;
        o.duration = 2 / 30.0;
        const Read r = readAll(path, o);
        const std::vector<int> expected = first == 59 ? std::vector<int>{59} : std::vector<int>{first, first + 1, first + 2};
        EXPECT_EQ(r.indices, expected) << "from frame " << first;
    }
}

TEST(ReaderRange, DecoderThreadsGiveTheSameFramesAtTheSameTimes) {
#if defined(__SANITIZE_THREAD__)
    // FFmpeg's threads hand frames over through atomics the sanitizer cannot see into.
    GTEST_SKIP() << "decoder threads are left out of thread-sanitizer runs";
#endif
    const std::string path = (testenv::freshDir("threads") / "b.mov").string();
    fixtures::writeReorderedMovie(path, 45);
    const Read single = readAll(path);
    ASSERT_EQ(single.indices.size(), 45u);
    for (int threads : {0, 4}) {
        MovieReader::Options o;
        o.decoderThreads = threads;
        const Read r = readAll(path, o);
        EXPECT_EQ(r.indices, single.indices) << threads << " threads";
        // Compared exactly, without a tolerance: the number of threads may change the speed but
        // not a single time.
        EXPECT_EQ(r.times, single.times) << threads << " threads";
        // Frame 20 lies between the key frames at 15 and 30, so this also covers a seek into a
        // group of pictures with decoder threads.
        o.start = single.times[20] + 0.001;
        o.duration = 2 / 30.0;
        EXPECT_EQ(readAll(path, o).indices, (std::vector<int>{20, 21, 22})) << threads << " threads";
    }
}

TEST(ReaderRange, NV12InBothRanges) {
    const std::string path = (testenv::freshDir("nv12range") / "m.mov").string();
    fixtures::writeMovie(path, fixtures::evenTimes(3, 30), MovieWriter::Codec::mjpeg);
    for (bool full : {true, false}) {
        MovieReader::Options o;
        o.nv12FullRange = full;
        auto reader = MovieReader::open(path, o);
        ASSERT_TRUE(reader);
        auto frame = reader->nextFrame();
        ASSERT_TRUE(frame);
        // The code bars are written as 30 (dark) and 220 (bright) in full range; frame 0 has all dark.
        const int dark = frame->luma()[size_t(fixtures::kWidth) * 10 + 5];
        // Full range keeps 30; video range maps it to 16 + 30 * 219 / 255, about 41.8. The
        // tolerance of 3 allows for lossy coding and is far smaller than the gap between the two.
        EXPECT_NEAR(dark, full ? 30 : 16 + 30 * 219 / 255.0, 3) << (full ? "full" : "video");
        const int chroma = frame->chroma()[10];
        // Grey is 128 in both ranges, so this value does not depend on the option.
        EXPECT_NEAR(chroma, 128, 2);
    }
}

}  // namespace
