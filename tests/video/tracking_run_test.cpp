/*
 * Starts tracking runs that work on another thread and checks what comes back through a completion
 * queue the test drives itself. A run is started with its input and callbacks, the test waits for
 * a number of posted calls, and then it looks at the results those callbacks stored in its locals.
 * For cases that depend on timing, a scripted tracker blocks inside its request until a gate
 * shared with the test opens, so that cancelling or destroying the run happens at a known point.
 * The last test calls the two trackers directly with unusable movies.
 */
#include "video/tracking_run.h"

#include <gtest/gtest.h>

#include <condition_variable>
#include <filesystem>
#include <mutex>

#include "clip_cache.h"
#include "kit/completion_queue.h"
#include "platform/store/atomic_file.h"
#include "platform/media/movie_fixtures.h"
#include "support/test_env.h"

namespace video {
namespace {

constexpr double kLimit = 120;  // seconds; a bound for a stuck run, never reached when it works

// The object starts at the default x of 100 and moves 960 px/s, so x = 100 + 960 t. The points in
// blobInput are worked out from this.
std::string clip() {
    videotest::SpeedClip c;
    c.rate = 120;
    c.speed = 960;
    c.size = 24;
    c.seconds = 1.6;
    return videotest::clipFile(c);
}

BlobRunInput blobInput(std::string movie) {
    BlobRunInput in;
    in.movie = std::move(movie);
    in.inTime = 0.1;
    in.outTime = 1.1;
    in.startX = 196;
    in.stopX = 1156;
    in.startY = in.stopY = 360;
    in.startW = 36;
    return in;
}

// A tracker whose first request waits until the test lets it go.
class HeldTracker final : public vision::ObjectTracker {
public:
    // Both flags are guarded by the mutex and share one condition variable, so each wait tests its
    // own flag. Neither flag is ever reset: once released, the gate holds up no later request, and
    // releasing it before the run starts gives a tracker that never blocks.
    struct Gate {
        std::mutex mutex;
        std::condition_variable cv;
        bool open = false;
        bool reached = false;
        void release() {
            std::lock_guard lock(mutex);
            open = true;
            cv.notify_all();
        }
        void waitReached() {
            std::unique_lock lock(mutex);
            cv.wait(lock, [&] { return reached; });
        }
    };
    explicit HeldTracker(std::shared_ptr<Gate> gate) : gate_(std::move(gate)) {}
    // Reports its arrival before it waits, and the wait gives up the mutex so that release() can
    // take it. The answer is the box it was handed, at confidence 0.9, so neither the frame's edge
    // nor low confidence ends the run.
    vision::Detection track(const image::Frame&, const vision::NormalizedRect& last) override {
        std::unique_lock lock(gate_->mutex);
        gate_->reached = true;
        gate_->cv.notify_all();
        gate_->cv.wait(lock, [&] { return gate_->open; });
        return {{{{}, last, 0.9f}}, {}};
    }

private:
    // Shared, because the run owns the tracker while the test still uses the gate.
    std::shared_ptr<Gate> gate_;
};

TrackRunInput trackerInput() {
    TrackRunInput in;
    in.movie = clip();
    in.bBox = {192, 360, 64, 72};
    in.outTime = 1.5;
    return in;
}

TEST(TrackingRun, EndsOnTheMainQueueOneRunAtATime) {
    kittest::CompletionQueue main;
    TrackingRun run(main);
    std::vector<TrackResult> ends;
    ASSERT_TRUE(run.startBlob(blobInput(clip()), {}, [&](TrackResult r) { ends.push_back(std::move(r)); }));
    EXPECT_TRUE(run.running());
    // Refused while the first run is going, and its callback never fires: one end arrives below,
    // not two.
    EXPECT_FALSE(run.startBlob(blobInput(clip()), {}, [&](TrackResult r) { ends.push_back(std::move(r)); }));
    ASSERT_TRUE(main.runUntilPosted(1, kLimit));
    ASSERT_EQ(ends.size(), 1u);
    EXPECT_EQ(ends[0].end, TrackResult::End::finished);
    EXPECT_GT(ends[0].blobArray.size(), 30u);
    EXPECT_FALSE(run.running());
    // The next run may start once the last one has ended.
    ASSERT_TRUE(run.startBlob(blobInput("/nonexistent/movie.mov"), {}, [&](TrackResult r) { ends.push_back(std::move(r)); }));
    // The count covers the queue's whole life, so the second end is number 2.
    ASSERT_TRUE(main.runUntilPosted(2, kLimit));
    ASSERT_EQ(ends.size(), 2u);
    // A movie that cannot be opened is no reason to refuse the start; the failure arrives as the
    // run's end.
    EXPECT_EQ(ends[1].end, TrackResult::End::failed);
    EXPECT_FALSE(ends[1].error.empty());
}

TEST(TrackingRun, CancelStopsTheTrackerRunWithWhatItHas) {
    kittest::CompletionQueue main;
    TrackingRun run(main);
    auto gate = std::make_shared<HeldTracker::Gate>();
    std::vector<TrackResult> ends;
    ASSERT_TRUE(run.startTracker(
        trackerInput(), [gate] { return std::make_unique<HeldTracker>(gate); }, {}, {},
        [&](TrackResult r) { ends.push_back(std::move(r)); }));
    // The order fixes the count at one entry: the run is inside its first request when it is
    // cancelled, so that answer is still recorded and no second request follows. Releasing first
    // would let any number through. cancel() must also return without waiting for the run, which
    // is still blocked here.
    gate->waitReached();
    run.cancel();
    gate->release();
    ASSERT_TRUE(main.runUntilPosted(1, kLimit));
    ASSERT_EQ(ends.size(), 1u);
    EXPECT_EQ(ends[0].end, TrackResult::End::cancelled);
    EXPECT_EQ(ends[0].blobArray.size(), 1u);
}

TEST(TrackingRun, DrawCallsComeInOrderBeforeTheEnd) {
    kittest::CompletionQueue main;
    TrackingRun run(main);
    auto gate = std::make_shared<HeldTracker::Gate>();
    gate->release();
    std::vector<size_t> drawn;
    bool ended = false;
    TrackRunInput in = trackerInput();
    in.outTime = 0.2;  // 24 frames, every one tracked
    ASSERT_TRUE(run.startTracker(
        in, [gate] { return std::make_unique<HeldTracker>(gate); }, {},
        [&](int frames, BlobArray entries) {
            // The same in each call, so not a running total.
            EXPECT_EQ(frames, 2);
            EXPECT_FALSE(ended);
            drawn.push_back(entries.size());
        },
        [&](TrackResult) { ended = true; }));
    // 25 entries (frames 0 .. 24): drawn at 2, 4, ... 24, then the end.
    ASSERT_TRUE(main.runUntilPosted(13, kLimit));
    EXPECT_TRUE(ended);
    ASSERT_EQ(drawn.size(), 12u);
    // Each call hands over all entries so far, not just the new ones. The 25th, at the out point,
    // gets no draw call.
    for (size_t i = 0; i < drawn.size(); ++i) EXPECT_EQ(drawn[i], 2 * (i + 1));
}

TEST(TrackingRun, NothingArrivesAfterTheOwnerIsGone) {
    kittest::CompletionQueue main;
    auto gate = std::make_shared<HeldTracker::Gate>();
    bool called = false;
    {
        TrackingRun run(main);
        ASSERT_TRUE(run.startTracker(
            trackerInput(), [gate] { return std::make_unique<HeldTracker>(gate); }, {},
            [&](int, BlobArray) { called = true; }, [&](TrackResult) { called = true; }));
        gate->waitReached();
        // Needed before the scope ends: the destructor waits for the run, which would otherwise
        // stay blocked in the tracker for good.
        gate->release();
    }  // cancels and waits for the run
    // Runs whatever was posted before the run was destroyed, which may be nothing, so the outcome
    // is not asserted.
    main.runUntilPosted(main.posted(), kLimit);
    EXPECT_FALSE(called);
}

TEST(TrackingRun, NoTrackerIsAClearEnd) {
    kittest::CompletionQueue main;
    TrackingRun run(main);
    std::vector<TrackResult> ends;
    // The start succeeds even though the factory gives no tracker; that shows only in the result.
    ASSERT_TRUE(run.startTracker(trackerInput(), [] { return vision::ObjectTrackerPtr(); }, {}, {},
                                 [&](TrackResult r) { ends.push_back(std::move(r)); }));
    ASSERT_TRUE(main.runUntilPosted(1, kLimit));
    ASSERT_EQ(ends.size(), 1u);
    EXPECT_EQ(ends[0].end, TrackResult::End::failed);
}

// Bad movies end both trackers with a clear text, never a crash or a read outside a frame.
TEST(TrackingRun, BadMoviesEndWithAClearError) {
    const auto dir = testenv::freshDir("bad-movies");
    const std::string soundOnly = (dir / "sound.mov").string(), small = (dir / "small.mov").string(),
                      truncated = (dir / "truncated.mov").string(), empty = (dir / "empty.mov").string();
    fixtures::writeSoundOnlyMovie(soundOnly);
    fixtures::writeSizedMovie(small, 16, 16, 10, fixtures::Subsampling::yuv420);
    // Cut as a copy, since the other tests read the file clip() names. Half a movie has to fail
    // outright here, not end with the frames before the cut.
    std::filesystem::copy_file(clip(), truncated);
    std::filesystem::resize_file(truncated, std::filesystem::file_size(truncated) / 2);
    ASSERT_TRUE(store::writeFileAtomically(dir / "empty.mov", std::string_view("")));
    struct Case {
        const char* name;
        std::string movie;
        const char* says;
    };
    const Case cases[] = {
        {"no video track", soundOnly, ""},
        {"a picture too small to follow anything across", small, "16 x 16 pixels, too small"},
        {"truncated", truncated, ""},
        {"empty", empty, ""},
        {"missing", (dir / "missing.mov").string(), ""},
    };
    for (const Case& c : cases) {
        // Called without a TrackingRun, so the result is returned directly and no queue is
        // involved.
        const TrackResult blob = readMovie(blobInput(c.movie), {});
        EXPECT_EQ(blob.end, TrackResult::End::failed) << c.name;
        EXPECT_NE(blob.error.find(c.says), std::string::npos) << c.name << ": " << blob.error;
        EXPECT_FALSE(blob.error.empty()) << c.name;
        TrackRunInput in = trackerInput();
        in.movie = c.movie;
        const auto tracker = vision::makeObjectTracker();
        const TrackResult tracked = trackMovie(in, *tracker, {});
        EXPECT_EQ(tracked.end, TrackResult::End::failed) << c.name;
        EXPECT_NE(tracked.error.find(c.says), std::string::npos) << c.name << ": " << tracked.error;
        EXPECT_FALSE(tracked.error.empty()) << c.name;
    }
}

}  // namespace
}  // namespace video
