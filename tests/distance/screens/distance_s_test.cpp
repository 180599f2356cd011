// The stadimetric screen on a synthetic camera with a 60 degree view: the distance from the
// arrows, dragging them, the still and its zoom, and what SAVE writes.
#include <QAbstractButton>
#include <QLabel>
#include <QLineEdit>
#include <QMouseEvent>
#include <QPushButton>
#include <QSlider>
#include <QTest>
#include <cmath>
#include <numbers>

#include "distance/screens/camera_preview.h"
#include "distance/screens/distance_s.h"
#include "kit/dist_dict.h"
#include "tool_fixture.h"

namespace distance {
namespace {

using distancetest::ToolTest;

const float kCamFov = float(2 * std::tan(30 * std::numbers::pi / 180));

class StadimetricScreen : public ToolTest {
protected:
    explicit StadimetricScreen(bool withCamera = true) : ToolTest(withCamera) {}
    distanceS* openTool() {
        auto* s = open<distanceS>("distanceS");
        EXPECT_NE(s, nullptr);
        return s;
    }
    // The distance the arrows give at a zoom, by the screen's own geometry: the separation against
    // the width of the picture they stand on.
    static float expected(const distanceS* s, double zoom) {
        const double W = std::lround(s->cameraView->pictureRect().width());
        return float(s->shojd * zoom / ((double(s->pil2.x() - s->pil1.x()) / W) * kCamFov));
    }
    static void mouse(QWidget* w, QEvent::Type type, QPoint at, Qt::MouseButton button, Qt::MouseButtons held) {
        QMouseEvent e(type, QPointF(at), w->mapToGlobal(QPointF(at)), button, held, Qt::NoModifier);
        QCoreApplication::sendEvent(w, &e);
    }
    static void drag(distanceS* s, QPoint from, QPoint to) {
        mouse(s, QEvent::MouseButtonPress, from, Qt::LeftButton, Qt::LeftButton);
        mouse(s, QEvent::MouseMove, to, Qt::NoButton, Qt::LeftButton);
        mouse(s, QEvent::MouseButtonRelease, to, Qt::LeftButton, Qt::NoButton);
    }
};

class StadimetricWithoutCamera : public StadimetricScreen {
protected:
    StadimetricWithoutCamera() : StadimetricScreen(false) {}
};

// The bars cover none of the picture: it lies whole between them, and the distance is measured
// against the width it is drawn at.
TEST_F(StadimetricScreen, ThePictureLiesBetweenTheBars) {
    distanceS* s = openTool();
    ASSERT_TRUE(processUntil([&] { return !s->cameraView->picture().isNull(); }));
    const QRectF picture = s->cameraView->pictureRect().translated(s->cameraView->pos());
    ASSERT_EQ(s->inHeight->parentWidget()->parentWidget(), s);
    ASSERT_EQ(s->saveBtn->parentWidget()->parentWidget(), s);
    const QRect top = s->inHeight->parentWidget()->geometry();
    const QRect bottom = s->saveBtn->parentWidget()->geometry();
    EXPECT_GE(picture.top(), top.bottom()) << "under the top bar";
    EXPECT_LE(picture.bottom(), bottom.top() + 1) << "under the button bar";
    EXPECT_NEAR(picture.width() / picture.height(), 16.0 / 9, 0.01) << "the whole picture";
    ASSERT_TRUE(s->distance);
    EXPECT_FLOAT_EQ(*s->distance, expected(s, 1));
    grab("distance_s_bars.png");
}

TEST_F(StadimetricScreen, TheArrowsGiveTheDistanceAndSaveStoresIt) {
    distanceS* s = openTool();
    EXPECT_FLOAT_EQ(s->camFov, kCamFov) << "the widest format's view angle";
    ASSERT_TRUE(s->distance);
    EXPECT_FLOAT_EQ(*s->distance, expected(s, 1));
    EXPECT_EQ(s->distText->text().toStdString(), distanceText(expected(s, 1), 0));

    // Drag the right arrow outwards and down: the left one follows in height only.
    const QPoint grip = s->pil2.center();
    const int x1 = s->pil1.x();
    drag(s, grip, grip + QPoint(100, 30));
    EXPECT_EQ(s->pil1.x(), x1);
    EXPECT_EQ(s->pil1.y(), s->pil2.y());
    EXPECT_FLOAT_EQ(*s->distance, expected(s, 1));
    EXPECT_EQ(s->linjeVy.width(), s->pil2.x() - s->pil1.x());

    s->zoomSlider->setValue(30);  // 10^0.3 = 2x
    ASSERT_TRUE(processUntil([&] { return !s->cameraView->picture().isNull(); }));
    grab("distance_s.png");
    const double zoom = camera->zoomFactor();
    EXPECT_NEAR(zoom, std::pow(10, 0.3), 1e-9);
    EXPECT_FLOAT_EQ(*s->distance, expected(s, zoom));

    s->saveBtn->click();
    EXPECT_EQ(s->saveBtn->text(), "SAVED");
    EXPECT_NEAR(liveMetres(), expected(s, zoom), 1e-3);
    // A touch away from both arrows moves nothing, recomputes, and its end shows SAVE again.
    drag(s, QPoint(5, 300), QPoint(50, 320));
    EXPECT_FLOAT_EQ(*s->distance, expected(s, zoom));
    EXPECT_EQ(s->saveBtn->text(), "SAVE");
}

TEST_F(StadimetricScreen, TheStillKeepsTheZoomItWasTakenAt) {
    distanceS* s = openTool();
    s->zoomSlider->setValue(30);
    const double taken = camera->zoomFactor();
    ASSERT_TRUE(processUntil([&] { return !s->cameraView->picture().isNull(); }));
    s->freezeBtn->click();
    EXPECT_EQ(s->freezeBtn->text(), "LIVE");
    ASSERT_TRUE(processUntil([&] { return s->measureImg->isVisible(); })) << "the still shows";
    grab("distance_s_frozen.png");

    s->zoomSlider->setValue(50);
    EXPECT_GT(camera->zoomFactor(), taken) << "the camera zooms";
    EXPECT_FLOAT_EQ(*s->distance, expected(s, taken)) << "the arrows measure the still";

    s->freezeBtn->click();
    EXPECT_EQ(s->freezeBtn->text(), "FREEZE");
    EXPECT_FALSE(s->measureImg->isVisible());
    EXPECT_FLOAT_EQ(*s->distance, expected(s, camera->zoomFactor()));
}

TEST_F(StadimetricScreen, AStillArrivingAfterLiveIsDropped) {
    distanceS* s = openTool();
    ASSERT_TRUE(processUntil([&] { return !s->cameraView->picture().isNull(); }));
    s->freezeBtn->click();
    s->freezeBtn->click();  // LIVE before the still has come
    ASSERT_TRUE(processUntil([&] { return s->stillsArrived == 1; }));
    EXPECT_FALSE(s->measureImg->isVisible());
    EXPECT_FALSE(s->frozen);
}

TEST_F(StadimetricScreen, TheTypedSizeRecomputesAtOnce) {
    distanceS* s = openTool();
    s->inHeight->setText("6'");
    s->textFieldShouldReturn();
    EXPECT_EQ(s->inHeight->text(), "6'0\"");
    EXPECT_FLOAT_EQ(*s->distance, expected(s, 1));
    EXPECT_FLOAT_EQ(s->shojd, 6);
    s->saveBtn->click();
    const auto record = defaults->dictionary(kit::kDistDictKey);
    ASSERT_TRUE(record);
    EXPECT_EQ(*record->at("unit").get<float>(), 0.305f);
}

// A size typed and left without Return counts: by Tab, by a click elsewhere (SAVE takes the focus)
// or by SAVE pressed with the edit still in the field. What is saved is what the field shows.
TEST_F(StadimetricScreen, ATypedSizeCountsWithoutReturn) {
    enum class Leave { tab, saveWithTheEditInTheField };
    for (const Leave leave : {Leave::tab, Leave::saveWithTheEditInTheField}) {
        SCOPED_TRACE(leave == Leave::tab ? "Tab" : "SAVE at once");
        distanceS* s = openTool();
        window->activateWindow();
        ASSERT_TRUE(QTest::qWaitForWindowActive(window.get()));
        s->inHeight->setFocus();
        s->inHeight->selectAll();
        QTest::keyClicks(s->inHeight, "2.5");
        if (leave == Leave::tab) {
            QTest::keyClick(s->inHeight, Qt::Key_Tab);
            EXPECT_FALSE(s->inHeight->hasFocus());
            EXPECT_FLOAT_EQ(s->shojd, 2.5f) << "taken as the field lost focus";
            const QPoint grip = s->pil2.center();
            drag(s, grip, grip + QPoint(60, 0));
        }
        s->saveBtn->click();
        EXPECT_EQ(s->saveBtn->text(), "SAVED");
        EXPECT_EQ(s->inHeight->text(), "2.5");
        EXPECT_FLOAT_EQ(defaults->floatValue("shojd"), 2.5f);
        ASSERT_TRUE(s->distance);
        EXPECT_FLOAT_EQ(*s->distance, expected(s, 1));
        EXPECT_NEAR(liveMetres(), expected(s, 1), 1e-3) << "the distance of the size shown";
        navigator()->pop();
        settle();
    }
}

// The field shows the stored length in whole inches or two decimals; the tool measures with what
// it shows, and the label follows a change of unit at once.
TEST_F(StadimetricScreen, ItMeasuresWithTheLengthTheFieldShows) {
    defaults->set("shojd", store::Value(1.8f));  // typed in metres, then the unit turned to feet
    defaults->set("distUnit", store::Value(true));
    distanceS* s = openTool();
    EXPECT_EQ(s->inHeight->text(), "1'10\"");
    EXPECT_FLOAT_EQ(s->shojd, 1 + 10 / 12.0f);
    ASSERT_TRUE(s->distance);
    EXPECT_EQ(s->distText->text().toStdString(), distanceText(*s->distance, 1));
    for (QAbstractButton* segment : s->unitBar->findChildren<QAbstractButton*>())
        if (segment->text() == "m") segment->click();
    ASSERT_EQ(s->unit, 0);
    EXPECT_EQ(s->distText->text().toStdString(), distanceText(*s->distance, 0)) << "shown in metres now";
}

TEST_F(StadimetricWithoutCamera, NoViewAngleComputesNothing) {
    distanceS* s = openTool();
    EXPECT_EQ(s->camFov, 0);
    EXPECT_FALSE(s->distance);
    EXPECT_FALSE(s->saveBtn->isEnabled());
    EXPECT_EQ(s->distText->text(), "-");
}

TEST_F(StadimetricScreen, ADistanceNoModeCanMeasureAtIsRefusedInWords) {
    distanceS* s = openTool();
    s->inHeight->setText("5000");  // metres between the arrows: far beyond 10 km
    s->textFieldShouldReturn();
    ASSERT_TRUE(s->distance);
    ASSERT_GT(*s->distance, 10000);
    const size_t said = alerts.presented().size();
    s->saveBtn->click();
    ASSERT_EQ(alerts.presented().size(), said + 1);
    EXPECT_EQ(alerts.presented().back().alert.title, "Distance not saved");
    EXPECT_FALSE(defaults->contains(kit::kDistDictKey));
    EXPECT_EQ(s->saveBtn->text(), "SAVE");
}

TEST_F(StadimetricScreen, ArrowsThatMeetOrCrossMeasureNothing) {
    // The last distance neither stays on screen nor can be saved (crossed arrows read -13.2 m).
    for (const int past : {0, 40}) {
        SCOPED_TRACE(past ? "crossed" : "at one x");
        distanceS* s = openTool();
        ASSERT_TRUE(s->distance);
        EXPECT_TRUE(s->saveBtn->isEnabled());
        const QPoint grip = s->pil2.center();
        drag(s, grip, grip - QPoint(s->pil2.x() - s->pil1.x() + past, 0));
        EXPECT_EQ(s->pil2.x(), s->pil1.x() - past);
        EXPECT_FALSE(s->distance);
        EXPECT_EQ(s->distText->text(), "-");
        EXPECT_FALSE(s->saveBtn->isEnabled());
        navigator()->pop();
    }
}

}  // namespace
}  // namespace distance
