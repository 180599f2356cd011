#include <algorithm>
#include <atomic>
#include <condition_variable>
#include <filesystem>
#include <fstream>
#include <cmath>
#include <gtest/gtest.h>
#include <mutex>
#include <numbers>
#include <thread>
#include <vector>

#include "platform/capture/movie_file_camera.h"
#include "platform/capture/zoom.h"
#include "platform/capture/session.h"
#include "platform/capture/video_output.h"
#include "platform/core/log.h"
#include "platform/dispatch/clock.h"
#include "platform/media/movie_writer.h"
#include "platform/media/movie_fixtures.h"
#include "support/test_env.h"
#include "frame_collector.h"

namespace capture {
namespace {

constexpr int kFrames = 10;
constexpr double kStep = 0.04;  // 25 frames per second

// Frame i of the generated movies is flat grey of luma 20 + 20 i.
int lumaOf(int i) { return 20 + 20 * i; }

// A 25 frames per second MJPEG movie of the given size, for the tests to fill.
std::unique_ptr<media::MovieWriter> movieWriter(const std::string& path, int width, int height) {
    media::MovieWriter::Options options;
    options.width = width;
    options.height = height;
    options.frameRate = 25;
    options.codec = media::MovieWriter::Codec::mjpeg;
    options.quality = 95;
    std::string error;
    auto writer = media::MovieWriter::create(path, options, &error);
    EXPECT_NE(writer, nullptr) << error;
    return writer;
}

std::string writeMovie(const char* name, int width, int height) {
    const auto path = (testenv::freshDir(name) / "clip.mov").string();
    std::string error;
    auto writer = movieWriter(path, width, height);
    if (!writer) return path;
    for (int i = 0; i < kFrames; ++i) {
        std::vector<uint8_t> luma(static_cast<size_t>(width) * height, static_cast<uint8_t>(lumaOf(i)));
        std::vector<uint8_t> chroma(static_cast<size_t>(width) * height / 2, 128);
        auto f = image::Frame::nv12(width, height, std::move(luma), width, std::move(chroma), width, i * kStep);
        EXPECT_TRUE(writer->append(*f, &error)) << error;
    }
    EXPECT_TRUE(writer->finish(&error)) << error;
    return path;
}

TEST(MovieFileCamera, LosslessPlaysEveryFrameAtTheMoviesTimesAndLoops) {
    const auto path = writeMovie("lossless", 1280, 720);
    MovieFileCamera::Options options;
    options.lossless = true;
    options.startTime = 2000;
    std::string error;
    auto camera = MovieFileCamera::open(path, Role::wide, options, &error);
    ASSERT_NE(camera, nullptr) << error;
    EXPECT_DOUBLE_EQ(camera->activeFormat().maxRate(), 25);
    FrameCollector p(camera);
    ASSERT_TRUE(p.session.start());
    ASSERT_TRUE(p.waitFor(25));  // two and a half passes
    p.session.stop();
    EXPECT_EQ(p.error, "");
    EXPECT_EQ(p.out->droppedFrames(), 0u);
    for (size_t k = 0; k < 25; ++k) {
        const auto& f = *p.frames[k];
        ASSERT_TRUE(f.isPreset());
        EXPECT_NEAR(f.time(), 2000 + k * kStep, 1e-4) << k;  // the next pass starts one frame on
        EXPECT_NEAR(f.luma()[360 * f.lumaRowBytes() + 640], lumaOf(static_cast<int>(k % kFrames)), 3) << k;
    }
}

// Without looping the camera says when the movie has ended and how many frames it played, so
// a replay ends with the movie however long its frames took, and a restart counts afresh.
TEST(MovieFileCamera, SaysWhenTheMovieHasEndedAndHowManyFramesItPlayed) {
    const auto path = writeMovie("ended", 1280, 720);
    MovieFileCamera::Options options;
    options.lossless = true;
    options.loop = false;
    auto camera = MovieFileCamera::open(path, Role::wide, options);
    ASSERT_NE(camera, nullptr);
    for (int run = 0; run < 2; ++run) {
        SCOPED_TRACE(run);
        FrameCollector p(camera);
        ASSERT_TRUE(p.session.start());
        ASSERT_TRUE(p.waitFor(kFrames));
        const auto guard = std::chrono::steady_clock::now() + std::chrono::minutes(1);
        while (!camera->finished() && std::chrono::steady_clock::now() < guard) std::this_thread::yield();
        EXPECT_TRUE(camera->finished());
        EXPECT_EQ(camera->framesPlayed(), uint64_t(kFrames));
        p.session.stop();
        EXPECT_EQ(p.frames.size(), size_t(kFrames));
    }
}

TEST(MovieFileCamera, RealTimeDeliversNoFrameBeforeItsTime) {
    const auto path = writeMovie("realtime", 1280, 720);
    auto camera = MovieFileCamera::open(path, Role::wide, {});
    ASSERT_NE(camera, nullptr);
    EXPECT_FALSE(camera->waitsForConsumer());
    FrameCollector p(camera);
    const double started = dispatch::monotonicNow();
    ASSERT_TRUE(p.session.start());
    ASSERT_TRUE(p.waitFor(6));
    p.session.stop();
    for (double late : p.lateness) EXPECT_GE(late, -1e-3);
    EXPECT_GE(p.frames.front()->time(), started);
    // A busy machine may drop a frame; the ones delivered still keep the movie's own spacing.
    for (size_t k = 1; k < p.frames.size(); ++k) {
        const double steps = (p.frames[k]->time() - p.frames[k - 1]->time()) / kStep;
        EXPECT_GE(std::round(steps), 1.0);
        EXPECT_NEAR(steps, std::round(steps), 1e-2);
    }
}

TEST(MovieFileCamera, MovieOfAnotherSizeIsScaledWithItsAspectKept) {
    const auto path = writeMovie("small", 640, 480);
    MovieFileCamera::Options options;
    options.lossless = true;
    auto camera = MovieFileCamera::open(path, Role::wide, options);
    ASSERT_NE(camera, nullptr);
    FrameCollector p(camera);
    ASSERT_TRUE(p.session.start());
    ASSERT_TRUE(p.waitFor(2));
    p.session.stop();
    const auto& f = *p.frames[1];
    ASSERT_TRUE(f.isPreset());
    EXPECT_EQ(f.luma()[360 * 1280 + 80], 0);                 // bar: 960 wide picture at x 160
    EXPECT_NEAR(f.luma()[360 * 1280 + 640], lumaOf(1), 3);
}

// A bright block on a dark ground, its centre crossing 0.4 of the picture's width per second,
// its edges drawn with their exact coverage so the block's centre can be found to a fraction of a pixel.
constexpr int kGround = 40, kBlock = 220, kCrossingFrames = 45;
constexpr double kWidthsPerSecond = 0.4;

std::string writeCrossingMovie(const std::string& name, int width, int height) {
    const auto path = (testenv::freshDir(name.c_str()) / "clip.mov").string();
    std::string error;
    auto writer = movieWriter(path, width, height);
    if (!writer) return path;
    const double blockWidth = width / 8.0;
    for (int i = 0; i < kCrossingFrames; ++i) {
        const double t = i * kStep;
        const double left = width * (0.12 + kWidthsPerSecond * t) - blockWidth / 2;
        std::vector<uint8_t> row(static_cast<size_t>(width));
        for (int x = 0; x < width; ++x) {
            const double cover = std::clamp(std::min(x + 1.0, left + blockWidth) - std::max<double>(x, left), 0.0, 1.0);
            row[static_cast<size_t>(x)] = static_cast<uint8_t>(std::lround(kGround + (kBlock - kGround) * cover));
        }
        std::vector<uint8_t> luma(static_cast<size_t>(width) * height, kGround);
        for (int y = height * 3 / 8; y < height * 5 / 8; ++y)
            std::copy(row.begin(), row.end(), luma.begin() + static_cast<ptrdiff_t>(y) * width);
        std::vector<uint8_t> chroma(static_cast<size_t>(width) * height / 2, 128);
        auto f = image::Frame::nv12(width, height, std::move(luma), width, std::move(chroma), width, t);
        EXPECT_TRUE(writer->append(*f, &error)) << error;
    }
    EXPECT_TRUE(writer->finish(&error)) << error;
    return path;
}

// The block's brightness above the ground, summed across the middle row of a delivered frame, and
// its centre column.
std::pair<double, double> blockMassAndCentre(const image::Frame& f) {
    double mass = 0, moment = 0;
    const uint8_t* row = f.luma() + static_cast<size_t>(image::Frame::kHeight / 2) * f.lumaRowBytes();
    for (int x = 0; x < image::Frame::kWidth; ++x) {
        const double w = std::max(0, row[x] - kGround - 8);  // the ground's coding noise counts as nothing
        mass += w;
        moment += w * (x + 0.5);
    }
    return {mass, mass > 0 ? moment / mass : 0};
}

// Films the crossing at each shape and zoom, measures the block's speed across the delivered frames and
// turns it into metres with the view angle the camera states: it must be the speed of the scene.
TEST(MovieFileCamera, FrameViewAngleGivesTheScenesSpeedAtEveryShapeAndZoom) {
    struct Shape {
        const char* name;
        int width, height;
    };
    const Shape shapes[] = {
        {"16x9", 640, 360}, {"4x3", 480, 360}, {"3x2", 540, 360}, {"portrait", 360, 640}, {"letterbox", 846, 360},
    };
    const double viewAngle = 64;  // across the movie's own picture
    const double sceneSpeed = kWidthsPerSecond * 2 * std::tan(viewAngle * std::numbers::pi / 360);  // per metre away
    for (const Shape& shape : shapes) {
        const auto path = writeCrossingMovie(std::string("crossing_") + shape.name, shape.width, shape.height);
        for (double zoom : {1.0, 2.0, 4.0}) {
            SCOPED_TRACE(testing::Message() << shape.name << " zoom " << zoom);
            MovieFileCamera::Options options;
            options.lossless = true;
            options.loop = false;
            options.fieldOfView = viewAngle;
            auto camera = MovieFileCamera::open(path, Role::wide, options);
            ASSERT_NE(camera, nullptr);
            ASSERT_TRUE(camera->lockForConfiguration()->setZoomFactor(zoom));
            FrameCollector p(camera);
            ASSERT_TRUE(p.session.start());
            ASSERT_TRUE(p.waitFor(kCrossingFrames));
            p.session.stop();

            // Only frames that show the whole block: the bars and the zoom's crop cut off the rest.
            std::vector<std::pair<double, double>> seen;  // time, centre column
            double fullMass = 0;
            for (const auto& f : p.frames) fullMass = std::max(fullMass, blockMassAndCentre(*f).first);
            for (const auto& f : p.frames)
                if (auto [mass, centre] = blockMassAndCentre(*f); mass > fullMass * 0.98)
                    seen.emplace_back(f->time(), centre);
            ASSERT_GE(seen.size(), 5u);
            double st = 0, sx = 0, stt = 0, stx = 0;
            for (auto [t, x] : seen) st += t, sx += x, stt += t * t, stx += t * x;
            const double n = static_cast<double>(seen.size());
            const double columnsPerSecond = (n * stx - st * sx) / (n * stt - st * st);

            const double frameWidth = 2 * std::tan(camera->activeFormat().fieldOfView * std::numbers::pi / 360) / zoom;
            EXPECT_NEAR(columnsPerSecond / image::Frame::kWidth * frameWidth, sceneSpeed, sceneSpeed * 0.005);
        }
    }
}

// Odd sizes too: every frame arrives at its time, scaled into the preset up to the picture's last
// column and row with the movie's own colour.
// The movie at `path` played once by a lossless camera whose clock starts at 1000 s: the camera
// and the `count` frames it delivered (fewer, with a test failure, when it delivered fewer).
struct PlayedOnce {
    std::shared_ptr<MovieFileCamera> camera;
    std::vector<image::FramePtr> frames;
};
PlayedOnce playOnce(const std::string& path, int count) {
    MovieFileCamera::Options options;
    options.lossless = true;
    options.loop = false;
    options.startTime = 1000;
    std::string error;
    PlayedOnce played{MovieFileCamera::open(path, Role::wide, options, &error), {}};
    EXPECT_NE(played.camera, nullptr) << error;
    if (!played.camera) return played;
    FrameCollector p(played.camera);
    EXPECT_TRUE(p.session.start());
    p.waitFor(size_t(count));
    p.session.stop();
    EXPECT_EQ(p.error, "");
    EXPECT_EQ(p.frames.size(), size_t(count));
    played.frames = p.frames;
    return played;
}

TEST(MovieFileCamera, OddSizedMovieArrivesFrameByFrameInThePreset) {
    constexpr int kCount = 6;
    for (auto [width, height] : {std::pair{853, 480}, std::pair{641, 361}}) {
        SCOPED_TRACE(std::to_string(width) + "x" + std::to_string(height));
        const auto path = (testenv::freshDir("odd") / "clip.mov").string();
        fixtures::writeSizedMovie(path, width, height, kCount, fixtures::Subsampling::yuv420);
        const PlayedOnce played = playOnce(path, kCount);
        ASSERT_EQ(played.frames.size(), size_t(kCount));
        const ZoomGeometry g = zoomGeometry(width, height, 1);
        for (int k = 0; k < kCount; ++k) {
            const image::Frame& f = *played.frames[size_t(k)];
            ASSERT_TRUE(f.isPreset());
            EXPECT_NEAR(f.time(), 1000 + k / 30.0, 1e-6) << k;
            EXPECT_EQ(fixtures::indexOf(f), k);
            for (int y : {g.destY, g.destY + g.destHeight / 2, g.destY + g.destHeight - 1}) {
                const uint8_t* row = f.chroma() + size_t(y / 2) * f.chromaRowBytes();
                for (int x : {g.destX, g.destX + g.destWidth / 2, g.destX + g.destWidth - 1}) {
                    EXPECT_NEAR(row[x & ~1], fixtures::kCb, 2) << k << " at " << x << "," << y;
                    EXPECT_NEAR(row[x | 1], fixtures::kCr, 2) << k << " at " << x << "," << y;
                }
            }
        }
    }
}

// A frame stamped no later than the one before it follows it at the movie's stated rate (30 here),
// said in the log, so that no measurement sees time standing still or running back.
TEST(MovieFileCamera, FrameTimesThatDoNotIncreaseFollowTheStatedRate) {
    constexpr int kCount = 46;
    struct Case {
        const char* name;
        std::vector<double> stamped;
        uint64_t retimed;
    };
    std::vector<double> repeated = fixtures::evenTimes(kCount, 30), stalled = repeated;
    repeated[20] = repeated[19];
    for (int k = 11; k < 20; ++k) stalled[size_t(k)] = stalled[10];
    const Case cases[] = {
        {"all at 2 s", std::vector<double>(kCount, 2.0), kCount - 1},
        {"one repeated", repeated, 1},
        {"stalled for ten frames", stalled, 9},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const auto path = (testenv::freshDir("stamps") / "clip.mkv").string();
        fixtures::writeSizedMovie(path, 640, 360, kCount, fixtures::Subsampling::yuv420, {.times = c.stamped});
        qlog::Capture log;
        const PlayedOnce played = playOnce(path, kCount);
        ASSERT_EQ(played.frames.size(), size_t(kCount));
        for (int k = 0; k < kCount; ++k) {
            EXPECT_NEAR(played.frames[size_t(k)]->time(), 1000 + k / 30.0, 1e-3) << k;
            EXPECT_EQ(fixtures::indexOf(*played.frames[size_t(k)]), k);
        }
        EXPECT_EQ(played.camera->framesRetimed(), c.retimed);
        EXPECT_TRUE(log.contains("frame times stop increasing")) << log.text();
    }
}

// A movie stating more frames a second than any camera takes is refused at once, saying why, instead
// of giving speeds of thousands of metres a second. The highest rate a camera takes still plays.
TEST(MovieFileCamera, AFrameRateNoCameraTakesIsRefusedSayingWhy) {
    for (const int rate : {100000, 2000}) {
        SCOPED_TRACE(rate);
        const auto path = (testenv::freshDir("fast") / "clip.mov").string();
        fixtures::writeSizedMovie(path, 640, 360, 4, fixtures::Subsampling::yuv420, {.times = {}, .indexFirst = false, .statedRate = rate});
        std::string error;
        const auto camera = MovieFileCamera::open(path, Role::wide, {}, &error);
        EXPECT_EQ(camera == nullptr, rate > 2000) << error;
        if (!camera) {
            EXPECT_NE(error.find("states 100000 frames per second"), std::string::npos) << error;
        }
    }
}

// A picture of a few pixels cannot show anything move: refused at once, saying why, instead of
// playing on without a result. A narrow strip that can still show motion plays.
TEST(MovieFileCamera, PictureTooSmallToMeasureInIsRefusedSayingWhy) {
    struct Case {
        int width, height;
        bool opens;
    };
    for (const Case c : {Case{1, 1, false}, Case{8, 12, false}, Case{640, 15, false}, Case{16, 16, true},
                         Case{1600, 16, true}}) {
        SCOPED_TRACE(std::to_string(c.width) + " x " + std::to_string(c.height));
        const auto path = (testenv::freshDir("tiny") / "clip.mov").string();
        fixtures::writeSizedMovie(path, c.width, c.height, 3, fixtures::Subsampling::yuv420);
        std::string error;
        const auto camera = MovieFileCamera::open(path, Role::wide, {}, &error);
        EXPECT_EQ(camera != nullptr, c.opens) << error;
        if (!c.opens) {
            EXPECT_NE(error.find(std::to_string(c.width) + " x " + std::to_string(c.height) +
                                 " pixels, too small a picture to measure in"),
                      std::string::npos)
                << error;
        }
    }
}

TEST(MovieFileCamera, UnreadableMovieIsAClearErrorAtOpenOrWhilePlaying) {
    const auto dir = testenv::freshDir("bad");
    const auto garbage = (dir / "garbage.mov").string();
    std::ofstream(garbage) << "this is not a movie";
    for (const std::string& path : {garbage, (dir / "missing.mov").string()}) {
        std::string error;
        EXPECT_EQ(MovieFileCamera::open(path, Role::wide, {}, &error), nullptr);
        EXPECT_NE(error.find("cannot be read"), std::string::npos) << error;
    }

    // Gone between two passes: the loop cannot reopen it.
    const auto path = writeMovie("vanishing", 1280, 720);
    MovieFileCamera::Options options;
    options.lossless = true;
    auto camera = MovieFileCamera::open(path, Role::wide, options);
    ASSERT_NE(camera, nullptr);
    FrameCollector p(camera);
    std::atomic<bool> removed = false;
    p.out->setHandlers([&](const image::FramePtr&) {
        if (!removed.exchange(true)) std::filesystem::remove(path);
    });
    ASSERT_TRUE(p.session.start());
    {
        std::unique_lock l(p.m);
        ASSERT_TRUE(p.cv.wait_for(l, std::chrono::seconds(20), [&] { return !p.error.empty(); }));
    }
    EXPECT_NE(p.error.find("cannot be read"), std::string::npos) << p.error;
    EXPECT_FALSE(p.session.isRunning());
    p.session.stop();
}

}  // namespace
}  // namespace capture
