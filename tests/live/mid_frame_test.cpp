/*
 * Runs a MidFrameWriter through measurements fed with synthetic frames and checks two outputs: the
 * slot that startMeasurement returns, which holds that measurement's frame, and the mid.jpg
 * written into the folder. A taken frame goes to the measurement started last, and flush has to
 * come before the file is looked at. The second test gives no folder, so the slot is the only
 * output left.
 */
#include <gtest/gtest.h>

#include <fstream>
#include <iterator>

#include "live/mid_frame.h"
#include "platform/image/codec.h"
#include "support/test_env.h"

namespace {

image::FramePtr frameOf(double time, uint8_t luma) {
    // The chroma plane takes 1280 x 360 bytes because NV12 halves the rows and interleaves U with
    // V; 128 is neutral, so the picture is grey.
    return image::Frame::nv12(1280, 720, std::vector<uint8_t>(1280 * 720, luma), 1280,
                              std::vector<uint8_t>(1280 * 360, 128), 1280, time);
}

std::vector<uint8_t> readAll(const std::filesystem::path& p) {
    std::ifstream in(p, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), {}};
}

TEST(MidFrameTest, EachMeasurementKeepsItsOwnFrameAndTheFileHoldsTheNewest) {
    const auto dir = testenv::freshDir("mid");
    live::MidFrameWriter writer(dir);
    auto first = writer.startMeasurement();
    writer.take(frameOf(1.0, 40));
    auto second = writer.startMeasurement();
    EXPECT_EQ(second->frame(), nullptr);  // a new measurement never sees the last one's frame
    writer.take(frameOf(2.0, 200));
    writer.flush();

    ASSERT_TRUE(first->frame());
    EXPECT_DOUBLE_EQ(first->frame()->time(), 1.0);
    ASSERT_TRUE(second->frame());
    EXPECT_DOUBLE_EQ(second->frame()->time(), 2.0);

    auto picture = image::decodeJpeg(readAll(dir / "mid.jpg"));
    ASSERT_TRUE(picture);
    EXPECT_EQ(picture->width, 1280);
    EXPECT_EQ(picture->height, 720);
    EXPECT_GT(picture->row(360)[1], 150);  // the bright frame of the second measurement
    // Written under another name and renamed: nothing else is left in the folder.
    size_t files = 0;
    for ([[maybe_unused]] const auto& e : std::filesystem::directory_iterator(dir)) ++files;
    EXPECT_EQ(files, 1u);
}

TEST(MidFrameTest, FramesWithoutPixelsOrWithoutAFolderWriteNothing) {
    live::MidFrameWriter memoryOnly(std::nullopt);
    auto slot = memoryOnly.startMeasurement();
    memoryOnly.take(image::Frame::withoutPixels(1.0));
    EXPECT_EQ(slot->frame(), nullptr);
    // The frame without pixels did not use up the measurement: this one still fills the slot.
    memoryOnly.take(frameOf(1.5, 90));
    memoryOnly.flush();
    EXPECT_TRUE(slot->frame());
    EXPECT_FALSE(memoryOnly.file());
}

}  // namespace
