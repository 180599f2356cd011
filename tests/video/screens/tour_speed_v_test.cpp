/*
 * Drives the speed tour in a window and checks that the scroll offset, the page control and the
 * width of the scroll area stay in step. A page is as wide as the scroll area, so expected offsets
 * are a page index times that width. A last test holds the settings control, the tour's labels,
 * the help text and the guide file against kTrackerNames.
 */
#include <QCoreApplication>
#include <QKeyEvent>
#include <QLabel>
#include <QPushButton>
#include <QScrollArea>
#include <QScrollBar>

#include "platform/ui/controls/segmented_control.h"
#include "support/test_env.h"
#include "video/screens/setup_speed_v.h"
#include "video/screens/tour_speed_v.h"
#include "video/setup_speed_v_form.h"
#include "video_screen_fixture.h"

namespace video {
namespace {

class TourSpeedVTest : public videotest::VideoScreenTest {};

TEST_F(TourSpeedVTest, PagesFollowTheScrollingAndTheLayout) {
    auto* tour = push(new tourSpeedV);
    const int width = tour->tourScroll->width();
    ASSERT_GT(width, 0);
    EXPECT_EQ(tour->contentWidth(), 7 * width);
    EXPECT_EQ(tour->tourPageControl->currentPage(), 0);
    EXPECT_EQ(tour->tourPageControl->colourOfDot(0), QColor(255, 59, 48));
    EXPECT_EQ(tour->tourPageControl->colourOfDot(1), QColor(0, 122, 255));
    grab("tour_speed_v.png");

    QScrollBar* bar = tour->tourScroll->horizontalScrollBar();
    // The page changes at half a width: with a width of 1000, offset 499 is still page 0 and 500
    // is page 1. The jump to 3 * width comes last because the layout checks below start from page
    // 3.
    const std::pair<int, int> cases[] = {{width / 2 - 1, 0}, {width / 2, 1}, {6 * width, 6}, {3 * width, 3}};
    for (const auto& [offset, page] : cases) {
        bar->setValue(offset);
        EXPECT_EQ(tour->tourPageControl->currentPage(), page) << offset;
    }
    grab("tour_speed_v_page4.png");

    // A new layout pass (the window turned) gives seven new widths and keeps the page.
    window->resize(900, 1000);
    settle();
    const int narrow = tour->tourScroll->width();
    // With an unchanged width the checks below would prove nothing. Going from 1000 to 900 pixels,
    // page 3 has to move its offset from 3000 to 2700.
    ASSERT_NE(narrow, width);
    EXPECT_EQ(tour->contentWidth(), 7 * narrow);
    EXPECT_EQ(tour->tourPageControl->currentPage(), 3);
    EXPECT_EQ(bar->value(), 3 * narrow);

    tour->closeButton->click();
    settle();
    EXPECT_EQ(navigator()->depth(), 1);
}

TEST_F(TourSpeedVTest, AnArrowKeyTurnsAWholePage) {
    // Wherever the key lands, the pager or its scroll area: one page, not the area's 20-pixel step.
    auto* tour = push(new tourSpeedV);
    const int width = tour->tourScroll->width();
    QScrollBar* bar = tour->tourScroll->horizontalScrollBar();
    // Carries over from one target to the next, since both move the same scroll bar: 1, 2, 1 for
    // the tour, then 2, 3, 2 for its scroll area.
    int page = 0;
    for (QWidget* target : {static_cast<QWidget*>(tour), static_cast<QWidget*>(tour->tourScroll)}) {
        for (const auto& [key, step] : {std::pair{Qt::Key_Right, 1}, std::pair{Qt::Key_Right, 1}, std::pair{Qt::Key_Left, -1}}) {
            QKeyEvent press(QEvent::KeyPress, key, Qt::NoModifier);
            QCoreApplication::sendEvent(target, &press);
            page += step;
            // sendEvent returns after delivery and nothing settles here, so the offset must
            // already be a whole page.
            EXPECT_EQ(bar->value(), page * width);
            EXPECT_EQ(tour->tourPageControl->currentPage(), page);
        }
    }
}

// A user who reads about a tracker in the tour or the guide finds it under the same name in the
// settings.
TEST_F(TourSpeedVTest, TheTrackersAreNamedAsInTheSettings) {
    auto* setup = push(new setupSpeedV);
    ASSERT_EQ(setup->trackingModeBtn->count(), int(kTrackerNames.size()));
    std::string tour;
    // The line break keeps a name from matching across two labels.
    for (const QLabel* label : push(new tourSpeedV)->findChildren<QLabel*>()) tour += label->text().toStdString() + "\n";
    const std::string help = setupSpeedVInfo(23)->message;
    const std::string guide =
        testenv::readFile(std::filesystem::path(QUORVEX_SOURCE_DIR) / "resources" / "guides" / "guide_speedV.html");
    // An empty guide would let the search for the earlier names pass.
    ASSERT_FALSE(guide.empty());
    for (size_t i = 0; i < kTrackerNames.size(); ++i) {
        const std::string name = kTrackerNames[i];
        SCOPED_TRACE(name);
        EXPECT_EQ(setup->trackingModeBtn->titleForSegment(int(i)).toStdString(), name);
        EXPECT_NE(tour.find("'" + name + "'"), std::string::npos) << tour;
        EXPECT_NE(help.find("'" + name + "'"), std::string::npos) << help;
        EXPECT_NE(guide.find("<b>" + name + "</b>"), std::string::npos) << "the guide's list of trackers";
    }
    // The names they had before, each for one of the trackers.
    for (const char* other : {"general tracker", "frame-difference tracker", "blob tracker", "object tracker"})
        EXPECT_EQ(guide.find(other), std::string::npos) << other;
}

}  // namespace
}  // namespace video
