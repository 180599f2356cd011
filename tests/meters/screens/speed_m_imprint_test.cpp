// The snapshot stamp drawn with Qt: the speed at the top left, the date at the bottom, dark text
// without a shadow on a bright picture, the picture's own size kept.
#include <gtest/gtest.h>

#include "meters/screens/speed_m_imprint.h"
#include "platform/image/codec.h"

namespace meters {
namespace {

image::BgraImage grey(int width, int height, uint8_t level) {
    auto picture = image::BgraImage::make(width, height);
    EXPECT_TRUE(picture);
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x) {
            uint8_t* p = picture->row(y) + 4 * x;
            p[0] = p[1] = p[2] = level;
            p[3] = 255;
        }
    return std::move(*picture);
}

// The mean brightness of a region of the decoded picture.
double meanLevel(const image::BgraImage& picture, int x0, int y0, int w, int h) {
    double sum = 0;
    for (int y = y0; y < y0 + h; ++y)
        for (int x = x0; x < x0 + w; ++x) sum += picture.row(y)[4 * x + 1];
    return sum / (w * h);
}

TEST(SpeedMImprintTest, TheSpeedAndDateAreDrawnOnThePicture) {
    struct Case {
        bool dark;
        uint8_t background;
    } cases[] = {{false, 90}, {true, 150}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.dark);
        const image::BgraImage picture = grey(1280, 720, c.background);
        const SnapImprint stamp = snapImprint(1280, 720, "12.5", 12.5f, "m/s", "Quorvex Dec 18, 2026", c.dark);
        ASSERT_EQ(stamp.dark, c.dark);
        std::string error;
        const auto jpeg = stampSpeedMSnapshot(picture, stamp, &error);
        ASSERT_TRUE(jpeg) << error;
        const auto out = image::decodeJpeg(*jpeg);
        ASSERT_TRUE(out);
        EXPECT_EQ(out->width, 1280);
        EXPECT_EQ(out->height, 720);
        // The speed line's corner turns lighter (white text) or darker (dark text); the middle of
        // the picture is left as it was.
        const double corner = meanLevel(*out, int(stamp.speedX), int(stamp.speedY), 300, stamp.largeFont);
        if (c.dark) EXPECT_LT(corner, c.background - 10);
        else EXPECT_GT(corner, c.background + 10);
        EXPECT_NEAR(meanLevel(*out, 600, 300, 100, 100), c.background, 4);
        EXPECT_GT(meanLevel(*out, int(stamp.dateX), int(stamp.dateY), 300, stamp.dateFont), c.background + 5)
            << "the date is white";
    }
}

}  // namespace
}  // namespace meters
