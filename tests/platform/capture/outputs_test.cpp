/*
 * Exercises the photo and movie outputs, mostly end to end: a synthetic camera feeds a session,
 * the session hands frames to its outputs, and the recorded movie or JPEG is decoded again to
 * check what arrived. Results come back through callbacks, which the tests catch in a small
 * blocking holder, while an atomic counter on a plain frame output tells them when enough frames
 * have been delivered. The last two tests drive the movie output without a session, to control
 * exactly when it starts, receives frames and stops.
 */
#include <atomic>
#include <condition_variable>
#include <gtest/gtest.h>
#include <mutex>
#include <thread>

#include "platform/capture/movie_file_output.h"
#include "platform/capture/photo_output.h"
#include "platform/capture/session.h"
#include "fakes/capture/synthetic_camera.h"
#include "platform/capture/video_output.h"
#include "platform/image/codec.h"
#include "platform/media/movie_fixtures.h"
#include "platform/media/movie_reader.h"
#include "support/test_env.h"

namespace capture {
namespace {

template <typename T>
struct Waiter {
    std::mutex m;
    std::condition_variable cv;
    std::optional<T> value;
    // Stores the value under the lock before notifying, so a result that arrives before the test
    // starts waiting is still found by the predicate in wait().
    void set(T v) {
        std::lock_guard l(m);
        value = std::move(v);
        cv.notify_all();
    }
    // False after 20 seconds without a value, so a callback that never comes fails the test
    // instead of hanging it. The value is read without the lock afterwards, which relies on set()
    // being called once.
    bool wait() {
        std::unique_lock l(m);
        return cv.wait_for(l, std::chrono::seconds(20), [&] { return value.has_value(); });
    }
};

TEST(PhotoOutput, EncodesTheNewestFrameOrSaysThereIsNone) {
    auto photos = std::make_shared<PhotoOutput>();
    Waiter<PhotoOutput::Photo> none;
    // No session has delivered anything yet, so the callback must still come, carrying an error
    // and no JPEG.
    photos->capturePhoto([&](const PhotoOutput::Photo& p) { none.set(p); });
    ASSERT_TRUE(none.wait());
    EXPECT_TRUE(none.value->jpeg.empty());
    EXPECT_FALSE(none.value->error.empty());

    SyntheticScene scene;
    scene.frameLimit = 3;
    scene.startTime = 50;
    auto camera = SyntheticCamera::make(scene);
    auto frames = std::make_shared<VideoFrameOutput>();
    std::atomic<int> seen = 0;
    frames->setHandlers([&](const image::FramePtr&) { ++seen; });
    Session session;
    session.addInput(camera);
    // The counter is added ahead of the photo output here, so a count of three alone does not show
    // that the third frame has reached the photo output. The photo is requested only after the
    // session has stopped.
    session.addOutput(frames);
    session.addOutput(photos);
    ASSERT_TRUE(session.start());
    while (seen.load() < 3) std::this_thread::yield();
    session.stop();
    Waiter<PhotoOutput::Photo> taken;
    photos->capturePhoto([&](const PhotoOutput::Photo& p) { taken.set(p); });
    ASSERT_TRUE(taken.wait());
    ASSERT_EQ(taken.value->error, "");
    ASSERT_NE(taken.value->frame, nullptr);
    // Three frames from 50 s at 30 per second are stamped 50, 50.033 and 50.067; the last is 50 +
    // 2/30.
    EXPECT_DOUBLE_EQ(taken.value->frame->time(), 50 + 2 / 30.0);  // the newest
    const auto picture = image::decodeJpeg(taken.value->jpeg);
    ASSERT_TRUE(picture);
    EXPECT_EQ(picture->width, 1280);
    EXPECT_EQ(picture->height, 720);
}

TEST(MovieFileOutput, RecordsEveryFrameOfALosslessSourceWithItsCaptureTimes) {
    const auto path = (testenv::freshDir("record") / "output.mov").string();
    SyntheticScene scene;
    scene.rate = 60;
    scene.frameLimit = 20;
    auto camera = SyntheticCamera::make(scene);
    auto movie = std::make_shared<MovieFileOutput>();
    auto frames = std::make_shared<VideoFrameOutput>();
    std::atomic<int> seen = 0;
    frames->setHandlers([&](const image::FramePtr&) { ++seen; });
    Waiter<std::pair<std::string, std::string>> finished;
    std::string error;
    ASSERT_TRUE(movie->startRecording(path, [&](const std::string& p, const std::string& e) { finished.set({p, e}); },
                                      60, &error))
        << error;
    EXPECT_FALSE(movie->startRecording(path, nullptr, 60, &error));  // one at a time
    Session session;
    session.addInput(camera);
    session.addOutput(movie);  // first: a frame is with the recorder before the counter sees it
    session.addOutput(frames);
    ASSERT_TRUE(session.start());
    while (seen.load() < 20) std::this_thread::yield();
    movie->stopRecording();
    ASSERT_TRUE(finished.wait());
    session.stop();
    EXPECT_EQ(finished.value->first, path);
    EXPECT_EQ(finished.value->second, "");

    auto reader = media::MovieReader::open(path, {}, &error);
    ASSERT_NE(reader, nullptr) << error;
    int n = 0;
    while (auto f = reader->nextFrame()) {
        // Frame 19 is due at 19/60 = 0.3167 s. A lost or doubled frame would shift the later ones
        // by 16.7 ms, far beyond the 0.1 ms allowed.
        EXPECT_NEAR(f->time(), n / 60.0, 1e-4) << n;
        ++n;
    }
    EXPECT_EQ(n, 20);
}

TEST(MovieFileOutput, RefusesAPlaceItCannotWriteAndReportsAnEmptyRecording) {
    MovieFileOutput movie;
    std::string error;
    // A path that cannot be opened is refused by the return value at once, and the output stays
    // idle and usable for the next recording.
    EXPECT_FALSE(movie.startRecording("/nonexistent-folder/x/output.mov", nullptr, 30, &error));
    EXPECT_FALSE(error.empty());
    EXPECT_FALSE(movie.isRecording());

    const auto path = (testenv::freshDir("empty") / "output.mov").string();
    Waiter<std::string> finished;
    ASSERT_TRUE(movie.startRecording(path, [&](const std::string&, const std::string& e) { finished.set(e); }));
    movie.stopRecording();
    ASSERT_TRUE(finished.wait());
    // The arrow reaches through the optional to the string, so this checks for an error text, not
    // for a missing value.
    EXPECT_FALSE(finished.value->empty());  // nothing recorded is no movie
}

// A lossless source waits for room when the writer falls behind; the recording may be stopped
// meanwhile. The waiting frame then goes nowhere, and the recording ends with what it had.
TEST(MovieFileOutput, AFrameWaitingForRoomWhenTheRecordingStopsIsLeftOut) {
    const auto dir = testenv::freshDir("stop-while-waiting");
    MovieFileOutput movie;
    // The first recording's report holds the output's queue, so the second one's frames pile up.
    std::mutex hold;
    // Taken before the first recording is stopped, so its finish handler is sure to block on it.
    std::unique_lock held(hold);
    ASSERT_TRUE(movie.startRecording((dir / "first.mov").string(),
                                     [&](const std::string&, const std::string&) { std::lock_guard wait(hold); }));
    movie.stopRecording();
    Waiter<std::string> finished;
    ASSERT_TRUE(movie.startRecording((dir / "second.mov").string(),
                                     [&](const std::string&, const std::string& e) { finished.set(e); }));
    auto frameAt = [](int i) { return fixtures::codedFrame(i, i / 30.0, image::Frame::kWidth, image::Frame::kHeight); };
    // These frames fill the pending queue exactly; the false means take() is not asked to wait for
    // room. The next one, passed with true, finds it full.
    for (int i = 0; i < MovieFileOutput::kMaxPending; ++i) movie.take(frameAt(i), false);
    std::atomic<bool> returned = false;
    std::thread source([&] {
        movie.take(frameAt(MovieFileOutput::kMaxPending), true);
        returned = true;
    });
    // The source is waiting (its frame can only go once the queue moves); the recording stops.
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
    EXPECT_FALSE(returned.load());
    // Stopping must come before the unlock. The other way round the queue could drain first, and
    // the waiting frame would be recorded as one too many.
    movie.stopRecording();
    held.unlock();
    // Returns only if the stop or the moving queue releases the waiting take().
    source.join();
    ASSERT_TRUE(finished.wait());
    EXPECT_EQ(*finished.value, "");

    std::string error;
    auto reader = media::MovieReader::open((dir / "second.mov").string(), {}, &error);
    ASSERT_NE(reader, nullptr) << error;
    int n = 0;
    while (reader->skipFrame()) ++n;
    // The waiting frame would have made this kMaxPending + 1.
    EXPECT_EQ(n, MovieFileOutput::kMaxPending);
}

}  // namespace
}  // namespace capture
