/*
 * Checks the caliper screen, which turns an object's known size and its width in pixels into a
 * distance. A test seeds the defaults, and in one case a mid frame on disk, before open() goes
 * through the settings screen. It then calls the screen's handlers directly and reads its fields
 * and labels. The result goes back through the stored distance record, so closeMeasure() and
 * settle() come before that record is compared.
 */
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QMouseEvent>
#include <QPushButton>
#include <QWheelEvent>
#include <cmath>
#include <fstream>

#include "kit/dist_dict.h"
#include "platform/image/codec.h"
#include "platform/store/app_paths.h"
#include "platform/ui/controls/segmented_control.h"
#include "video/screens/measure_dist_v.h"
#include "video/screens/setup_speed_v.h"
#include "video/video_records.h"
#include "video_screen_fixture.h"

namespace video {
namespace {

// A grey frame with a dark ball of diameter 100 pixels centred at (cx, cy).
void writeMidFrame(int cx, int cy) {
    auto picture = image::BgraImage::make(kFrameWidth, kFrameHeight);
    ASSERT_TRUE(picture);
    for (int y = 0; y < kFrameHeight; ++y)
        for (int x = 0; x < kFrameWidth; ++x) {
            uint8_t* p = picture->row(y) + 4 * x;
            const bool ball = std::hypot(x - cx, y - cy) < 50;
            p[0] = p[1] = p[2] = ball ? 40 : static_cast<uint8_t>(120 + (x / 8 + y / 8) % 2 * 40);
            p[3] = 255;
        }
    auto jpeg = image::encodeJpeg(*picture, 85);
    ASSERT_TRUE(jpeg);
    std::ofstream(*store::AppPaths::temporaryDir() / kMidImageFile, std::ios::binary)
        .write(reinterpret_cast<const char*>(jpeg->data()), static_cast<std::streamsize>(jpeg->size()));
}

class MeasureDistVTest : public videotest::VideoScreenTest {
protected:
    // A mid frame left on disk would give PickedBallInFeet a picture it expects not to have.
    // Removing a file that is not there is no error.
    MeasureDistVTest() { std::filesystem::remove(*store::AppPaths::temporaryDir() / kMidImageFile); }

    // Through the settings screen, as the user gets there.
    measureDistV* open() {
        auto* setup = push(new setupSpeedV);
        setup->measureBtn->click();
        settle();
        return top<measureDistV>();
    }
    // setText() emits neither textEdited nor editingFinished, so the edit handler is called by
    // hand.
    static void typeSize(measureDistV* m, const QString& text) {
        m->measureSize->setText(text);
        m->sizeEdited();
    }
    store::Dictionary stored() const { return defaults->dictionary(kit::kDistDictKey).value_or(store::Dictionary{}); }
};

TEST_F(MeasureDistVTest, DistanceFromTheMidFrame) {
    defaults->set(kMidPosKey, store::Value(midPosFloats(500, 300, 104)));
    defaults->set(kCurrFovKey, store::Value(1.0f));
    writeMidFrame(500, 300);
    measureDistV* m = open();
    ASSERT_NE(m, nullptr);
    EXPECT_TRUE(navigator()->isNavigationBarHidden());
    EXPECT_FALSE(m->picture().isNull());
    EXPECT_EQ(m->msize, 104);
    EXPECT_EQ(m->measureUnit->text(), "cm");
    // The object's centre lies under the caliper's centre.
    EXPECT_DOUBLE_EQ(m->pictureFrame().x + 500, m->mblobX);
    EXPECT_DOUBLE_EQ(m->pictureFrame().y + 300, m->mblobY);
    typeSize(m, "22");
    // The caliper's 104 pixels count as 100, the ball's diameter: 0.22 m * 1280 / 100 = 2.816 m.
    // With all 104 the label would read 2.71.
    EXPECT_EQ(m->measureDist->text(), "2.82 m");
    grab("measure_dist_v.png");

    // Zoomed in, the same caliper spans half as much of the object.
    m->zoomMeasureBtn->setSelectedSegmentIndex(1);
    emit m->zoomMeasureBtn->valueChanged(1);
    EXPECT_EQ(m->pictureFrame().w, 2560);
    EXPECT_EQ(m->measureDist->text(), "5.63 m");
    // Now 204 pixels count as 200, and 0.22 * 2560 / 200 is 2.816 again. A plain factor of 2 would
    // give 208 and miss it, since the 4 extra pixels do not grow with the picture.
    m->handlePinch(204.0 / 104.0);
    EXPECT_EQ(m->measureDist->text(), "2.82 m");

    m->closeMeasure();
    settle();
    // The record takes the rounded 2.82 of the label, not 2.816, with a unit factor of 1 for
    // metres.
    EXPECT_EQ(stored(), kit::distDictNumberFactor(2.82f, 0, 1.0f));
    auto* setup = top<setupSpeedV>();
    ASSERT_NE(setup, nullptr) << "back in the settings";
    EXPECT_EQ(setup->distField->text(), "2.82");
}

TEST_F(MeasureDistVTest, PickedBallInFeet) {
    defaults->set(kit::kDistDictKey, store::Value(kit::distDictText("30", "0", 1)));
    defaults->set(kCurrFovKey, store::Value(1.0f));
    measureDistV* m = open();
    EXPECT_TRUE(m->picture().isNull()) << "no mid frame: the caliper still works";
    EXPECT_EQ(m->msize, kDefaultCaliper);
    EXPECT_EQ(m->measureUnit->text(), "in");

    m->showSizePicker();
    ASSERT_FALSE(m->sizePicker->isHidden());
    grab("measure_dist_v_picker.png");
    const float x = m->mblobX;
    m->handlePan(40, 10);
    EXPECT_EQ(m->mblobX, x) << "the picker is open";
    m->handlePinch(1.04);
    // The open picker blocks the pan but not the pinch, which takes the default 100 pixels to 104.
    EXPECT_FLOAT_EQ(m->msize, 104);
    m->pickSize(13);
    EXPECT_TRUE(m->sizePicker->isHidden());
    EXPECT_EQ(m->measureSize->text(), "2.6");
    // The picked entry brings its own size in metres; converting the shown 2.6 in would give
    // 0.066.
    EXPECT_FLOAT_EQ(m->insize, 0.067f);
    // 0.067 * 1280 / 100 = 0.858 m, and divided by 0.305 that is 2.81 ft.
    EXPECT_EQ(m->measureDist->text(), "2.81 ft");
    m->handlePan(40, 10);
    EXPECT_EQ(m->mblobX, x + 40);

    m->closeMeasure();
    settle();
    EXPECT_EQ(stored(), kit::distDictNumberFactor(2.81f, 0, 0.305f)) << "the text layout's feet written as 0.305";
}

TEST_F(MeasureDistVTest, NothingStoredWithoutAComputedDistance) {
    const store::Dictionary before = kit::distDictNumber(7.5f, 0, 0);
    defaults->set(kit::kDistDictKey, store::Value(before));
    measureDistV* m = open();
    typeSize(m, "22");  // no field of view recorded yet
    EXPECT_EQ(m->measureDist->text(), "");
    m->closeMeasure();
    settle();
    EXPECT_EQ(stored(), before);

    defaults->set(kCurrFovKey, store::Value(1.0f));
    m = top<setupSpeedV>() ? (top<setupSpeedV>()->measureBtn->click(), settle(), top<measureDistV>()) : nullptr;
    ASSERT_NE(m, nullptr);
    // The default 100 pixels shrink to 4, exactly what is taken off for the jaws, so the span is 0
    // and gives no distance.
    m->handlePinch(0.04);  // the jaws alone
    typeSize(m, "22");
    EXPECT_FALSE(m->measured());
    typeSize(m, "-22");
    EXPECT_EQ(m->insize, 0);
    m->closeMeasure();
    settle();
    EXPECT_EQ(stored(), before);
}

TEST_F(MeasureDistVTest, MouseStandsInForTheGestures) {
    measureDistV* m = open();
    const float x0 = m->mblobX, y0 = m->mblobY;
    const QPointF start(300, 300), end(340, 290);
    QMouseEvent press(QEvent::MouseButtonPress, start, m->mapToGlobal(start), Qt::LeftButton, Qt::LeftButton, Qt::NoModifier);
    QMouseEvent move(QEvent::MouseMove, end, m->mapToGlobal(end), Qt::NoButton, Qt::LeftButton, Qt::NoModifier);
    // sendEvent() delivers at once and takes no ownership, so the events can live on the stack and
    // need no settle() before the checks.
    QCoreApplication::sendEvent(m, &press);
    QCoreApplication::sendEvent(m, &move);
    EXPECT_FLOAT_EQ(m->mblobX, x0 + 40);
    EXPECT_FLOAT_EQ(m->mblobY, y0 - 10);

    QWheelEvent up(start, m->mapToGlobal(start), QPoint(), QPoint(0, 120), Qt::NoButton, Qt::NoModifier,
                   Qt::NoScrollPhase, false);
    QCoreApplication::sendEvent(m, &up);
    EXPECT_NEAR(m->msize, 105, 1e-4);
    QWheelEvent turn(start, m->mapToGlobal(start), QPoint(), QPoint(120, 0), Qt::NoButton, Qt::ShiftModifier,
                     Qt::NoScrollPhase, false);
    QCoreApplication::sendEvent(m, &turn);
    EXPECT_NEAR(m->angle, -2 * M_PI / 180, 1e-6);
}

}  // namespace
}  // namespace video
