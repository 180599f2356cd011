/*
 * Lays the screens out at several window sizes and checks that buttons neither overlap nor leave
 * the screen, and that the results graph stays visible and fits its label. Resizing, transitions
 * and returns to the root are followed by settle() before geometry is read. The checks compare
 * rectangles in the screen's own coordinates, and pictures are grabbed under names that carry the
 * window size.
 */
#include <QAbstractButton>
#include <QAbstractScrollArea>
#include <QScrollBar>
#include <QLabel>
#include <QPixmap>
#include <cmath>
#include <string>
#include <vector>

#include "live/screens/live_results.h"
#include "live/screens/live_setup.h"
#include "live/screens/measure_size.h"
#include "live/screens/setup_csv.h"
#include "screen_fixture.h"

namespace live {
namespace {

// The sizes a desktop window is seen at: a laptop, a full-HD screen and the smallest the window goes.
struct WindowSize {
    const char* name;
    QSize size;
};
const WindowSize kSizes[] = {{"1280x800", {1280, 800}}, {"1920x1080", {1920, 1080}}, {"528x538", {528, 538}}};

// The visible buttons of a screen, in its own coordinates; those in a scrolled area only once
// scrolled to, so they are left out.
std::vector<std::pair<QString, QRect>> buttons(QWidget* screen) {
    std::vector<std::pair<QString, QRect>> out;
    for (QAbstractButton* b : screen->findChildren<QAbstractButton*>()) {
        bool scrolled = false;
        // Looks at all ancestors below the screen, since a button may sit several layouts deep
        // inside a scroll area.
        for (QWidget* p = b->parentWidget(); p != nullptr && p != screen; p = p->parentWidget())
            scrolled = scrolled || qobject_cast<QAbstractScrollArea*>(p) != nullptr;
        // isVisibleTo asks whether the button would show if the screen were shown, so one inside a
        // hidden panel is left out.
        if (b->isVisibleTo(screen) && !scrolled)
            out.emplace_back(b->text(), QRect(b->mapTo(screen, QPoint(0, 0)), b->size()));
    }
    return out;
}

// No two buttons overlap and each lies wholly on the screen; nothing needs scrolling sideways.
void expectButtonsApart(QWidget* screen) {
    // A horizontal maximum of 0 means the content fits the width. Hidden areas are passed over.
    for (QAbstractScrollArea* area : screen->findChildren<QAbstractScrollArea*>())
        if (area->isVisibleTo(screen)) {
            EXPECT_EQ(area->horizontalScrollBar()->maximum(), 0) << area->metaObject()->className() << " scrolls sideways";
        }
    const auto all = buttons(screen);
    for (size_t i = 0; i < all.size(); ++i) {
        EXPECT_TRUE(screen->rect().contains(all[i].second))
            << all[i].first.toStdString() << " leaves the screen";
        // Starting at i + 1 tests each pair once and never a button against itself.
        for (size_t j = i + 1; j < all.size(); ++j)
            EXPECT_FALSE(all[i].second.intersects(all[j].second))
                << all[i].first.toStdString() << " and " << all[j].first.toStdString() << " collide";
    }
}

class ScreenSizesTest : public livetest::ScreenTest {
protected:
    void resize(const WindowSize& s) {
        // The new size reaches the layouts through events, so geometry read before settle() could
        // still be the old one.
        window->resize(s.size);
        settle();
    }
    // The size becomes part of the file name, as in live_results_528x538.png, so the sizes do not
    // overwrite each other.
    void grabAs(const char* screen, const WindowSize& s) { grab(std::string(screen) + "_" + s.name + ".png"); }
};

TEST_F(ScreenSizesTest, ResultsShowTheGraphAndKeepTheirButtonsApart) {
    for (const WindowSize& s : kSizes) {
        SCOPED_TRACE(s.name);
        resize(s);
        auto* r =
            dynamic_cast<LiveResults*>(root()->performTransition("showLiveResults", livetest::sampleMeasurement()));
        ASSERT_NE(r, nullptr);
        settle();
        EXPECT_FALSE(r->speedGraph->pixmap().isNull()) << "no graph";
        EXPECT_GE(r->speedGraph->width(), 150) << "a graph too small to read";
        expectButtonsApart(r);
        // Mapped into the results screen's coordinates, the same ones buttons() uses; otherwise
        // the two rectangles could not be compared.
        const QRect graph(r->graphView->mapTo(r, QPoint(0, 0)), r->graphView->size());
        for (const auto& [title, rect] : buttons(r))
            EXPECT_FALSE(rect.intersects(graph)) << title.toStdString() << " lies on the graph";
        grabAs("live_results", s);
        // Back to the root, so that the next size gets a newly opened results screen.
        navigator()->popToRoot();
        settle();
    }
}

TEST_F(ScreenSizesTest, TheGraphFollowsTheWindowWhenItIsResized) {
    resize(kSizes[0]);
    auto* r = dynamic_cast<LiveResults*>(root()->performTransition("showLiveResults", livetest::sampleMeasurement()));
    ASSERT_NE(r, nullptr);
    settle();
    // One and the same screen is shrunk to the smallest size, grown to the largest and brought
    // back, so the graph must be redrawn in both directions.
    for (const WindowSize& s : {kSizes[2], kSizes[1], kSizes[0]}) {
        SCOPED_TRACE(s.name);
        resize(s);
        const QPixmap graph = r->speedGraph->pixmap();
        ASSERT_FALSE(graph.isNull());
        // The device-independent size divides out the pixel ratio: 600 x 400 pixels at ratio 2
        // match a 300 x 200 label.
        EXPECT_EQ(graph.deviceIndependentSize().toSize(), r->speedGraph->size()) << "the graph is cut or lost";
        grabAs("live_results_resized", s);
    }
}

TEST_F(ScreenSizesTest, SettingsAndFormatScreensKeepTheirButtonsApart) {
    for (const WindowSize& s : kSizes) {
        SCOPED_TRACE(s.name);
        resize(s);
        ui::Screen* setup = root()->performTransition("showLiveSetup", LiveSetup::Handover{});
        ASSERT_NE(setup, nullptr);
        settle();
        expectButtonsApart(setup);
        grabAs("live_setup", s);
        // The measuring screen is opened from the settings screen, so that one has to be checked
        // and grabbed first.
        ui::Screen* measure = setup->performTransition("showLiveMeasure", MeasureSize::Handover{1.4});
        ASSERT_NE(measure, nullptr);
        settle();
        expectButtonsApart(measure);
        grabAs("measure_size", s);
        navigator()->popToRoot();
        settle();
        auto* results = root()->performTransition("showLiveResults", livetest::sampleMeasurement());
        // The format screen is reached from the results, which are opened here only as the way to
        // it.
        ui::Screen* format = results->showScene("SetupCSV");
        ASSERT_NE(format, nullptr);
        settle();
        expectButtonsApart(format);
        grabAs("setup_csv", s);
        navigator()->popToRoot();
        settle();
    }
}

}  // namespace
}  // namespace live
