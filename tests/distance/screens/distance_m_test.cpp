// The map screen with fixes handed to it: the first usable fix, the pins, the distance after a
// drag, saving in feet, and the one-time hint.
#include <QLabel>
#include <QMouseEvent>
#include <QPushButton>
#include <QThread>
#include <cstdlib>
#include <vector>

#include "distance/screens/distance_m.h"
#include "kit/number_texts.h"
#include "kit/dist_dict.h"
#include "platform/ui/controls/segmented_control.h"
#include "platform/settings/platform_settings.h"
#include "platform/ui/map_canvas.h"
#include "tool_fixture.h"

namespace distance {
namespace {

using distancetest::kNow;
using distancetest::ToolTest;

class MapScreen : public ToolTest {
protected:
    distanceM* openMap() {
        auto* m = open<distanceM>("distanceM");
        EXPECT_NE(m, nullptr);
        return m;
    }
    // Drags a pin's grip by (dx, dy) view points with the mouse.
    static void dragPin(ui::MapCanvas* canvas, int pin, QPointF by) {
        // sendEvent delivers each event before it returns, so the drag is finished when dragPin
        // returns. A move carries no button of its own, only the set of buttons held.
        auto send = [&](QEvent::Type type, QPointF at, Qt::MouseButton button, Qt::MouseButtons held) {
            QMouseEvent e(type, at, canvas->mapToGlobal(at), button, held, Qt::NoModifier);
            QCoreApplication::sendEvent(canvas, &e);
        };
        // The grip is read once before the press, because it moves along with the pin during the
        // drag.
        const QPointF grip = canvas->pinGrip(pin);
        send(QEvent::MouseButtonPress, grip, Qt::LeftButton, Qt::LeftButton);
        send(QEvent::MouseMove, grip + by, Qt::NoButton, Qt::LeftButton);
        send(QEvent::MouseButtonRelease, grip + by, Qt::LeftButton, Qt::NoButton);
    }
};

TEST_F(MapScreen, TheFirstUsableFixPlacesBothPinsInView) {
    distanceM* m = openMap();
    m->locationUpdate({{60, 10}, 8, kNow - 6});  // too old
    m->locationUpdate({{60, 10}, 150, kNow});    // too coarse
    EXPECT_EQ(m->mapView->pinCount(), 0);
    // This fix lies exactly on both limits, 100 m and 5 s, and still counts.
    m->locationUpdate({{60, 10}, 100, kNow - 5});
    settle();
    ASSERT_EQ(m->mapView->pinCount(), 2);
    // The canvas numbers the pins 0 and 1, while the model behind it uses 1 and 2. Mixing the two
    // up would address the wrong pin.
    for (int pin : {0, 1}) {
        const QPointF p = m->mapView->toView(m->mapView->pin(pin));
        EXPECT_TRUE(m->mapView->rect().contains(p.toPoint())) << "pin " << pin << " at " << p.x() << ", " << p.y();
    }
    m->locationUpdate({{61, 11}, 5, kNow});
    EXPECT_EQ(m->mapView->pinCount(), 2);
    EXPECT_DOUBLE_EQ(m->mapView->pin(0).latitude, 60);
    EXPECT_FALSE(m->saveBtn->isEnabled()) << "nothing measured before a drag";
    grab("distance_m.png");
}

TEST_F(MapScreen, WithoutAPositionItSaysHowToGiveOne) {
    // The patience has to be set before the screen opens, since opening is what starts the wait
    // for a position.
    services.positionPatience = 0.05;
    // Alerts pile up over the whole test and can include others, such as the hint, so only those
    // with this title are picked out.
    auto told = [&]() -> std::vector<ui::Alert> {
        std::vector<ui::Alert> out;
        for (const auto& shown : alerts.presented())
            if (shown.alert.title == "No position") out.push_back(shown.alert);
        return out;
    };
    distanceM* m = openMap();  // no fix comes: the fixture's machine has no position
    ASSERT_TRUE(processUntil([&] { return m->distLabel->text() == "No position"; }));
    ASSERT_EQ(told().size(), 1u);
    ASSERT_TRUE(told()[0].message);
    EXPECT_TRUE(told()[0].message->text.contains("latitude and longitude")) << told()[0].message->text.toStdString();

    // A fix in time: nothing to say. The patience is long enough that a busy machine still hands
    // the fix over before the check comes.
    m->backAction();
    settle();
    services.positionPatience = 1.0;
    m = openMap();
    m->locationUpdate({{0, 0}, 5, kNow});
    settle();
    EXPECT_EQ(m->distLabel->text(), "Drag the pins");
    // Sleeping blocks the event loop, so the check is overdue by the time settle() lets events
    // run.
    QThread::msleep(1200);  // past the patience: the check it schedules finds the pins placed
    settle();
    EXPECT_EQ(m->distLabel->text(), "Drag the pins");
    // The one alert is still that of the first visit. The second visit added none.
    EXPECT_EQ(told().size(), 1u);
}

TEST_F(MapScreen, ADragMeasuresAndSaveStoresTheDistanceInTheUnit) {
    distanceM* m = openMap();
    m->locationUpdate({{0, 0}, 5, kNow});
    settle();
    ui::MapCanvas* canvas = m->mapView;
    dragPin(canvas, 1, QPointF(60, 40));
    EXPECT_TRUE(canvas->hasLine());
    EXPECT_TRUE(m->saveBtn->isEnabled());
    const double metres = m->pins.distance();
    // The model and the canvas keep their own pin positions, and after a drag the two must agree.
    EXPECT_NEAR(metres, geo::distance(canvas->pin(0), canvas->pin(1)), 1e-9);
    EXPECT_EQ(m->distLabel->text().toStdString(), kit::deciMal(float(metres), 1));
    grab("distance_m_measured.png");

    m->saveBtn->click();
    EXPECT_EQ(m->saveBtn->text(), "SAVED");
    // The tight tolerance holds because this tool saves its distance as a double. Rounding to
    // float could already be off by more.
    EXPECT_NEAR(liveMetres(), metres, 1e-9);

    // The unit changes the label only at the next drag end; the save uses it at once.
    m->unitBtn->setSelectedSegmentIndex(1);
    EXPECT_EQ(m->distLabel->text().toStdString(), kit::deciMal(float(metres), 1));
    // The save is called directly, without a drag in between, so the record must take up the new
    // unit while the label still shows metres.
    m->saveDist();
    const auto record = defaults->dictionary(kit::kDistDictKey);
    ASSERT_TRUE(record);
    // The factor is a float widened to double. The comparison is all but exact, so writing
    // 3.2808399 as a double here would not match.
    EXPECT_DOUBLE_EQ(*record->at("distance").get<double>(), metres * double(3.2808399f));
    EXPECT_EQ(*record->at("unit").get<float>(), 0.305f);
    // A new drag makes the saved distance out of date, so the button goes back to SAVE, and only
    // now does the label turn to feet.
    dragPin(canvas, 0, QPointF(-10, 0));
    EXPECT_EQ(m->saveBtn->text(), "SAVE");
    EXPECT_EQ(m->distLabel->text().toStdString(), kit::deciMal(float(m->pins.distance() * 3.2808399f), 1));

    m->backAction();
    settle();
    EXPECT_TRUE(defaults->boolean("distUnit")) << "the unit is kept on leaving";
}

TEST_F(MapScreen, AerialImageryOnlyFromAConfiguredServer) {
    distanceM* plain = openMap();
    // Segment 1 is the aerial view, which stays disabled as long as no server for it is
    // configured.
    EXPECT_FALSE(plain->mapTypeBtn->isSegmentEnabled(1));
    EXPECT_TRUE(plain->mapView->tileSource().empty()) << "no server is built in: the grid";
    plain->gotoMenu();
    settle();

    setenv("QUORVEX_MAP_TILE_URL", "http://127.0.0.1:9/{z}/{x}/{y}.png", 1);
    setenv("QUORVEX_MAP_SATELLITE_URL", "http://127.0.0.1:9/sat/{z}/{x}/{y}.jpg", 1);
    setenv("QUORVEX_MAP_SATELLITE_ATTRIBUTION", "Imagery (c) Test", 1);
    // The variables take effect at this reload, so they are set before it and the screen is opened
    // after it.
    settings::reloadPlatform();
    distanceM* m = openMap();
    ASSERT_TRUE(m->mapTypeBtn->isSegmentEnabled(1));
    EXPECT_EQ(m->mapView->tileSource().urlTemplate, "http://127.0.0.1:9/{z}/{x}/{y}.png");
    // Switching the map replaces the address template and the attribution together, so the credit
    // shown belongs to the imagery in use.
    m->changeMap(1);
    EXPECT_EQ(m->mapView->tileSource().urlTemplate, "http://127.0.0.1:9/sat/{z}/{x}/{y}.jpg");
    EXPECT_EQ(m->mapView->tileSource().attribution, "Imagery (c) Test");
    m->changeMap(0);
    EXPECT_EQ(m->mapView->tileSource().urlTemplate, "http://127.0.0.1:9/{z}/{x}/{y}.png");
    for (const char* name : {"QUORVEX_MAP_TILE_URL", "QUORVEX_MAP_SATELLITE_URL", "QUORVEX_MAP_SATELLITE_ATTRIBUTION"})
        unsetenv(name);
    // Clearing the variables is not enough: without this second reload the test servers would stay
    // in the settings for later tests.
    settings::reloadPlatform();
}

TEST_F(MapScreen, TheHintShowsOnTheFirstTwoVisits) {
    // The visit counter is removed so that counting starts afresh, whatever the fixture has
    // stored.
    defaults->remove("mapNum");
    for (int visit = 1; visit <= 3; ++visit) {
        const size_t before = alerts.presented().size();
        distanceM* m = openMap();
        // Only the growth since the start of this visit is compared, because alerts from earlier
        // visits stay in the list. The counter itself goes on to 3 after the hint has stopped.
        EXPECT_EQ(alerts.presented().size() - before, visit <= 2 ? 1u : 0u) << visit;
        EXPECT_EQ(defaults->integer("mapNum"), visit);
        m->gotoMenu();
        settle();
    }
}

}  // namespace
}  // namespace distance
