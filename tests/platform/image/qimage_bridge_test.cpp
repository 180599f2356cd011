/*
 * Checks that BGRA pictures and QImages convert into each other with the right channel order, and
 * that going from a picture to a QImage keeps the same pixel memory. The first test reads a small
 * gradient, the second starts from a QImage of one colour.
 */
#include <gtest/gtest.h>

#include "platform/image/qimage_bridge.h"

namespace {

image::BgraImage picture() {
    image::BgraImage img = *image::BgraImage::make(5, 3, 7.0);
    for (int y = 0; y < 3; ++y)
        for (int x = 0; x < 5; ++x) {
            uint8_t* p = img.row(y) + 4 * x;
            p[0] = uint8_t(10 * x), p[1] = uint8_t(50 * y), p[2] = 200, p[3] = 255;
        }
    return img;
}

TEST(QImageBridge, SharesPixelsAndKeepsColours) {
    image::BgraImage img = picture();
    const uint8_t* pixels = img.pixels.data();
    const QImage view = image::viewAsQImage(img);
    EXPECT_EQ(view.constBits(), pixels);
    EXPECT_EQ(view.pixel(3, 2), qRgba(200, 100, 30, 255));

    const QImage owned = image::toQImage(std::move(img));
    EXPECT_EQ(owned.constBits(), pixels) << "handed over without a copy";
    EXPECT_EQ(owned.pixel(4, 1), qRgba(200, 50, 40, 255));
}

TEST(QImageBridge, FromAnyFormat) {
    QImage rgb(4, 2, QImage::Format_RGB888);
    rgb.fill(QColor(1, 2, 3));
    auto img = image::fromQImage(rgb, 2.5);
    ASSERT_TRUE(img);
    EXPECT_EQ(img->width, 4);
    EXPECT_DOUBLE_EQ(img->time, 2.5);
    // Byte 12 begins pixel 3, the last of the row at 4 bytes each: blue 3, green 2, red 1, then
    // opaque alpha.
    EXPECT_EQ(img->row(1)[12], 3);
    EXPECT_EQ(img->row(1)[13], 2);
    EXPECT_EQ(img->row(1)[14], 1);
    EXPECT_EQ(img->row(1)[15], 255);
    EXPECT_FALSE(image::fromQImage(QImage()));

    image::BgraImage bad;
    EXPECT_TRUE(image::toQImage(std::move(bad)).isNull());
}

}  // namespace
