/*
 * Pins the arithmetic that places the setup cell, slider, speed button and menu buttons, with
 * plain numbers in and rectangles, insets, font sizes and colours out, so no widget is created.
 * Rectangles go through expectRect, whose tolerance of 0.01 admits rounded thirds and ratios; the
 * other values are compared exactly.
 */
#include <gtest/gtest.h>

#include "kit/widgets/widget_geometry.h"

namespace kit {
namespace {

void expectRect(const QRectF& got, const QRectF& want) {
    EXPECT_NEAR(got.x(), want.x(), 0.01);
    EXPECT_NEAR(got.y(), want.y(), 0.01);
    EXPECT_NEAR(got.width(), want.width(), 0.01);
    EXPECT_NEAR(got.height(), want.height(), 0.01);
}

// Only y and height of the passed frame survive; its x of 17 and width of 100 are replaced. At
// 1024 the 720 wide cell leaves 304, halved to 152 a side.
TEST(WidgetGeometry, SetupCellIsCentredOnlyOnWideScreens) {
    struct Case {
        double screen;
        QRectF frame;
    } cases[] = {
        {320, {0, 44, 320, 50}},
        {568, {0, 44, 568, 50}},
        {1024, {152, 44, 720, 50}},
        {1280, {237.33, 44, 805.33, 50}},
    };
    for (const auto& k : cases) {
        SCOPED_TRACE(k.screen);
        expectRect(setupCellFrame(QRectF(17, 44, 100, 50), k.screen), k.frame);
    }
}

TEST(WidgetGeometry, ThickSliderTrackAndColourByTag) {
    const QRectF bounds(0, 0, 200, 30);
    expectRect(thickSliderTrack(bounds, 0), {0, 14, 200, 2});
    expectRect(thickSliderTrack(bounds, -1), {0, 14, 200, 2});
    // Tag 1 shares the track of tag 2 but the colour of tag 0, so the tags split differently in
    // the two functions. The track stays centred: 15 - 3 / 2 = 13.5.
    expectRect(thickSliderTrack(bounds, 2), {0, 13.5, 164, 3});
    expectRect(thickSliderTrack(bounds, 1), {0, 13.5, 164, 3});
    EXPECT_EQ(thickSliderMinimumColour(2), QColor(193, 57, 43));
    EXPECT_EQ(thickSliderMinimumColour(0), QColor(36, 107, 154));
    EXPECT_EQ(thickSliderMinimumColour(1), QColor(36, 107, 154));
}

// At 568 frame and font come back unchanged. At 736 x and width grow by 736 / 568 = 1.296 while y
// stays; at 320 the font would shrink to 17 * 0.563 = 9.6 but is held at 16.
TEST(WidgetGeometry, SpeedButtonScalesWithTheScreen) {
    struct Case {
        double screen;
        QRectF frame;
        double pointSize;
    } cases[] = {
        {736, {64.79, 10, 129.58, 60}, 23},
        {568, {50, 10, 100, 40}, 17},
        {320, {28.17, 10, 56.34, 40}, 16},
    };
    for (const auto& k : cases) {
        SCOPED_TRACE(k.screen);
        const SpeedButtonLayout l = speedButtonLayout(QRectF(50, 10, 100, 40), 17, k.screen);
        expectRect(l.frame, k.frame);
        EXPECT_EQ(l.pointSize, k.pointSize);
    }
}

TEST(WidgetGeometry, MenuButtonsByIdiomAndWidth) {
    const ButtonLook pad = menuButtonLook(QSizeF(800, 100), ui::Idiom::pad, 1024);
    EXPECT_EQ(pad.titleInsetLeft, 80);
    EXPECT_EQ(pad.imageInsetLeft, 180);
    EXPECT_EQ(pad.lightFontSize, 48);
    const ButtonLook narrow = menuButtonLook(QSizeF(300, 60), ui::Idiom::phone, 320);
    EXPECT_EQ(narrow.titleInsetLeft, -100);
    EXPECT_EQ(narrow.lightFontSize, 25);
    const ButtonLook wide = menuButtonLook(QSizeF(900, 60), ui::Idiom::phone, 1280);
    EXPECT_EQ(wide.titleInsetLeft, 100);
    EXPECT_FALSE(wide.lightFontSize);

    expectRect(menuButtonImageRect(QSizeF(800, 100), ui::Idiom::pad), {75, 25, 62.5, 50});
    expectRect(menuButtonImageRect(QSizeF(320, 100), ui::Idiom::phone), {50, 30, 50, 40});

    const ButtonLook oldPad = menuButtonOldLook(ui::Idiom::pad, 1024, 0);
    EXPECT_EQ(oldPad.imageInsetLeft, 90);
    EXPECT_EQ(oldPad.titleInsetLeft, 110);
    EXPECT_EQ(menuButtonOldLook(ui::Idiom::phone, 320, 0).titleInsetLeft, 35);
    // A wide phone gets no image inset when the third argument is 0, and 75 when it is 44; the pad
    // has its 90 even at 0.
    EXPECT_FALSE(menuButtonOldLook(ui::Idiom::phone, 800, 0).imageInsetLeft);
    EXPECT_EQ(menuButtonOldLook(ui::Idiom::phone, 800, 44).imageInsetLeft, 75);
    EXPECT_EQ(menuButtonOldPadImage("Live Speed"), "LiveSpeed_icon_ipad.png");
}

}  // namespace
}  // namespace kit
