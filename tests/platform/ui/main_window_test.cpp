/*
 * Checks that the shorter side of the screen decides between pad and phone, and that the free
 * functions for bounds and idiom follow a live window and return to the default size once it is
 * gone.
 */
#include <gtest/gtest.h>

#include "platform/ui/main_window.h"
#include "platform/ui/navigation_bar.h"
#include "platform/ui/navigator.h"

namespace {

TEST(Idiom, PadFromAShortSideOf768Points) {
    struct Case {
        QSize bounds;
        ui::Idiom idiom;
    };
    // Both orientations are listed because the long side must not count: 1024x767 is a phone
    // although 1024 passes the limit.
    const Case cases[] = {
        {{1024, 768}, ui::Idiom::pad},  {{768, 1024}, ui::Idiom::pad},   {{1280, 800}, ui::Idiom::pad},
        {{1024, 767}, ui::Idiom::phone}, {{767, 1024}, ui::Idiom::phone}, {{568, 320}, ui::Idiom::phone},
        {{0, 0}, ui::Idiom::phone},
    };
    for (const Case& c : cases) EXPECT_EQ(ui::idiomFor(c.bounds), c.idiom) << c.bounds.width() << "x" << c.bounds.height();
}

TEST(MainWindow, ItsSizeIsTheScreenBounds) {
    EXPECT_EQ(ui::screenBounds(), ui::MainWindow::defaultSize);
    {
        ui::MainWindow window;
        const QSize size = window.screenBounds();
        EXPECT_GT(size.width(), size.height());
        EXPECT_GE(size.width(), 1280);
        EXPECT_GE(size.height(), 720 + ui::NavigationBar::barHeight);
        EXPECT_EQ(window.idiom(), ui::Idiom::pad);

        window.resize(736, 414);
        EXPECT_EQ(ui::screenBounds(), QSize(736, 414));
        EXPECT_EQ(ui::idiom(), ui::Idiom::phone);
        EXPECT_NE(window.navigator(), nullptr);
    }
    EXPECT_EQ(ui::screenBounds(), ui::MainWindow::defaultSize);
}

}  // namespace
