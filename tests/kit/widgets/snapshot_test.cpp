/*
 * Checks how speed and date are written onto a snapshot: first the positions and font sizes
 * computed for one frame size, then the drawn pixels and the JPEG made from them.
 */
#include <gtest/gtest.h>

#include "kit/widgets/snapshot.h"
#include "platform/image/codec.h"

namespace {

TEST(SnapshotTest, LayoutOfAFullFrame) {
    const auto l = kit::snapshotLayout(1280, 720);
    EXPECT_NEAR(l.speedFont, 85.33, 0.01);
    EXPECT_NEAR(l.speedAt.x(), 28.44, 0.01);
    EXPECT_DOUBLE_EQ(l.speedAt.y(), 10);
    EXPECT_NEAR(l.dateFont, 42.67, 0.01);
    EXPECT_NEAR(l.dateAt.x(), 42.67, 0.01);
    // The anchor lies 720 - 656 = 64 px above the bottom edge, one and a half times the 42.67
    // font.
    EXPECT_DOUBLE_EQ(l.dateAt.y(), 656);
}

TEST(SnapshotTest, ImprintDrawsWhiteTextInTheTwoPlacesAndTheJpegCarriesTheSpeed) {
    QImage grey(1280, 720, QImage::Format_ARGB32);
    grey.fill(QColor(90, 90, 90));
    const QImage out = kit::imprintSnapshot(grey, QStringLiteral("50.4 km/h"), QStringLiteral("Dec 17, 2026 at 10:00"));
    ASSERT_EQ(out.size(), grey.size());
    // QRect's bottom() and right() name the last row and column inside the rectangle, so <= visits
    // it exactly. The background's grey of 90 stays far below 230 and adds nothing to the count.
    auto whiteIn = [&](QRect r) {
        int n = 0;
        for (int y = r.top(); y <= r.bottom(); ++y)
            for (int x = r.left(); x <= r.right(); ++x) n += qGray(out.pixel(x, y)) > 230;
        return n;
    };
    EXPECT_GT(whiteIn(QRect(28, 10, 400, 90)), 500);     // the speed line, top left
    EXPECT_GT(whiteIn(QRect(42, 656, 400, 50)), 200);    // the date line, bottom left
    EXPECT_EQ(whiteIn(QRect(700, 250, 400, 250)), 0);    // nothing in the middle
    EXPECT_EQ(qGray(out.pixel(640, 360)), qGray(grey.pixel(640, 360)));

    std::string error;
    auto jpeg = kit::snapshotJpeg(out, "50.4 km/h", &error);
    ASSERT_TRUE(jpeg) << error;
    EXPECT_EQ(image::jpegDescription(*jpeg), "50.4 km/h");
    EXPECT_TRUE(image::decodeJpeg(*jpeg));
}

}  // namespace
