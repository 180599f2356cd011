// The camera preview: one picture at a time on its way to the main queue, no more often than the
// interval, and frames without a picture pass.
#include <gtest/gtest.h>

#include <vector>

#include "kit/widgets/preview_feed.h"
#include "platform/dispatch/manual_main_queue.h"

namespace kit {
namespace {

image::FramePtr greyFrame(double time) {
    return image::Frame::nv12(64, 48, std::vector<uint8_t>(64 * 48, 90), 64, std::vector<uint8_t>(64 * 24, 128), 64,
                              time);
}

class PreviewFeedTest : public ::testing::Test {
protected:
    void SetUp() override {
        previous = &dispatch::mainQueue();
        dispatch::setMainQueue(&main);
    }
    void TearDown() override { dispatch::setMainQueue(previous); }

    dispatch::MainQueue* previous = nullptr;
    dispatch::ManualMainQueue main{0};
    std::vector<QImage> shown;
    std::function<void(QImage&)> show = [this](QImage& picture) { shown.push_back(picture); };
};

TEST_F(PreviewFeedTest, FramesPassWhileAPictureWaitsForTheMainQueue) {
    PreviewFeed feed;
    const PreviewFeed copy = feed;  // a frame handler's copy shares the feed
    feed.offer(greyFrame(0), show);
    copy.offer(greyFrame(0.1), show);
    feed.offer(greyFrame(0.2), show);
    EXPECT_EQ(main.pending(), 1u);
    main.runDue();
    ASSERT_EQ(shown.size(), 1u);
    EXPECT_EQ(shown[0].size(), QSize(64, 48));
    EXPECT_EQ(qGray(shown[0].pixel(10, 10)), 90);

    copy.offer(greyFrame(0.3), show);  // shown: the next one goes
    main.runDue();
    EXPECT_EQ(shown.size(), 2u);
}

TEST_F(PreviewFeedTest, NoMoreOftenThanTheIntervalAndNothingForFramesWithoutPictures) {
    PreviewFeed feed(3600);
    feed.offer(image::Frame::withoutPixels(0), show);
    feed.offer(nullptr, show);
    EXPECT_EQ(main.pending(), 0u);
    feed.offer(greyFrame(0), show);
    main.runDue();
    feed.offer(greyFrame(1), show);  // well within the hour
    EXPECT_EQ(main.pending(), 0u);
    EXPECT_EQ(shown.size(), 1u);
}

}  // namespace
}  // namespace kit
