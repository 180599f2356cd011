#include <gtest/gtest.h>

#include <thread>

#include "platform/image/frame.h"
#include "platform/image/plane_pool.h"

namespace {

using image::PlanePool;

// A plane a frame still holds is never handed out again; once the frame lets go, the next picture
// of that size gets it back without a new buffer, whatever thread let go.
TEST(PlanePoolTest, PlanesComeBackOnlyWhenNoFrameHoldsThem) {
    PlanePool pool(4);
    auto luma = pool.take(64 * 4), chroma = pool.take(64 * 2);
    const uint8_t* lumaAddress = luma->data();
    auto frame = image::Frame::nv12(64, 4, std::move(luma), 64, std::move(chroma), 64, 0);
    ASSERT_TRUE(frame);
    auto other = pool.take(64 * 4);
    EXPECT_NE(other->data(), lumaAddress);
    std::thread([f = std::move(frame)]() mutable { f.reset(); }).join();
    auto again = pool.take(64 * 4);
    EXPECT_EQ(again->data(), lumaAddress);
    EXPECT_EQ(again->size(), 64u * 4);
    EXPECT_EQ(pool.take(64 * 8)->size(), 64u * 8);  // another size: a plane of its own
}

// Frames may outlive the decoder that made them.
TEST(PlanePoolTest, APlaneOutlivesItsPool) {
    image::FramePtr frame;
    {
        PlanePool pool(1);
        frame = image::Frame::nv12(2, 2, pool.take(2 * 2), 2, pool.take(2), 2, 0);
    }
    ASSERT_TRUE(frame);
    EXPECT_EQ(frame->lumaBytes(), 4u);
    frame.reset();
}

}  // namespace
