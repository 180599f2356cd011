/*
 * Drives the size-measuring screen through real transitions and checks the distance it derives
 * from a typed object size, the caliper width and the picture in mid.jpg. The tests that need a
 * frame write it before they open the screen, as the picture's width is expected to be known right
 * after opening. They then pinch, type a size and read the result. The record in the defaults is
 * compared only after goBack() and settle(), once the screen has been left.
 */
#include <QLabel>
#include <QLineEdit>
#include <QMouseEvent>
#include <QPushButton>
#include <QWheelEvent>
#include <cmath>
#include <fstream>

#include "kit/dist_dict.h"
#include "live/screens/live_setup.h"
#include "live/screens/measure_size.h"
#include "platform/image/codec.h"
#include "platform/store/app_paths.h"
#include "platform/text/locale.h"
#include "screen_fixture.h"

namespace live {
namespace {

// A grey frame with a dark bar where an object would be.
void writeMidFrame(int width, int height) {
    auto picture = image::BgraImage::make(width, height);
    ASSERT_TRUE(picture);
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x) {
            uint8_t* p = picture->row(y) + 4 * x;
            // The bounds are exclusive: at 1280 x 720 the bar covers columns 589 to 691 and rows
            // 241 to 479. The background stays between 120 and 179, well apart from the bar's 40.
            const bool bar = x > width / 2 - 52 && x < width / 2 + 52 && y > height / 3 && y < height * 2 / 3;
            p[0] = p[1] = p[2] = bar ? 40 : static_cast<uint8_t>(120 + (x + y) % 60);
            p[3] = 255;
        }
    auto jpeg = image::encodeJpeg(*picture, 80);
    ASSERT_TRUE(jpeg);
    // The stream is a temporary that dies at the end of this statement, so the file is flushed and
    // closed before a screen reads it.
    std::ofstream(*store::AppPaths::temporaryDir() / "mid.jpg", std::ios::binary)
        .write(reinterpret_cast<const char*>(jpeg->data()), static_cast<std::streamsize>(jpeg->size()));
}

class MeasureSizeTest : public livetest::ScreenTest {
protected:
    // Runs before each test body, so a frame left by an earlier test cannot appear where none is
    // expected. Removing an absent file is not an error.
    MeasureSizeTest() { std::filesystem::remove(*store::AppPaths::temporaryDir() / "mid.jpg"); }

    // Goes by way of the settings screen, because showLiveMeasure is performed from there and not
    // from the root. The result is null if the transition yields another kind of screen.
    MeasureSize* open(double camFov = 1.4) {
        auto* setup = root()->performTransition("showLiveSetup", LiveSetup::Handover{});
        settle();
        auto* screen = dynamic_cast<MeasureSize*>(setup->performTransition("showLiveMeasure", MeasureSize::Handover{camFov}));
        settle();
        return screen;
    }
    // Setting text from code does not emit QLineEdit's textEdited, so the edit handler is called
    // directly.
    static void typeSize(MeasureSize* m, const QString& text) {
        m->measureSize->setText(text);
        m->sizeEdited();
    }
    // Without a record this gives nullopt, which equals no expected list. An existing record must
    // hold all three keys as strings.
    std::optional<std::vector<std::string>> stored() const {
        auto dict = defaults->dictionary(kit::kDistDictKey);
        if (!dict) return std::nullopt;
        std::vector<std::string> out;
        for (const char* key : {"distance", "distanceR", "unit"}) out.push_back(*dict->at(key).get<std::string>());
        return out;
    }
};

TEST_F(MeasureSizeTest, DistanceFromAKnownSize) {
    text::setCurrentLocale("de_DE");
    writeMidFrame(1280, 720);
    MeasureSize* m = open();
    ASSERT_NE(m, nullptr);
    EXPECT_EQ(m->recWidth, 1280);
    EXPECT_TRUE(navigator()->isNavigationBarHidden());
    EXPECT_EQ(m->pictureFrame().width(), 1280);
    EXPECT_DOUBLE_EQ(m->mblobX, m->width() / 2.0);
    // The caliper is now 104 points, of which 4 are the jaws: 1280 x 1.8 / 100 / 1.4 = 16.457,
    // shown as 16,46 with the German comma.
    m->handlePinch(1.04);
    typeSize(m, "1,8");
    EXPECT_DOUBLE_EQ(m->insize, 1.8);
    EXPECT_EQ(m->measureDist->text(), "16,46 m");

    // Zoomed, the object needs 2 x 104 - 4 points for the same distance.
    m->zoomaMeasure();
    EXPECT_EQ(m->pictureFrame().width(), 2560);
    m->handlePinch(204.0 / 104.0);
    EXPECT_EQ(m->measureDist->text(), "16,46 m");
    grab("measure_size.png");

    m->goBack();
    settle();
    EXPECT_EQ(stored(), (std::vector<std::string>{"16.46", "0", "0"})) << "written with a point in every locale";
}

TEST_F(MeasureSizeTest, RefusesWithoutFrameOrUsableCaliper) {
    // Starting from an existing record lets the test tell "not written" from "written as 0".
    defaults->set(kit::kDistDictKey, store::Value(kit::distDictText("7.5", "3", 0)));
    MeasureSize* m = open();
    ASSERT_EQ(m->recWidth, 0) << "no mid frame yet";
    m->handlePinch(1.04);
    typeSize(m, "1.8");
    EXPECT_EQ(m->distString, "0");
    EXPECT_EQ(m->measureDist->text(), "");
    m->goBack();
    settle();
    EXPECT_EQ(stored(), (std::vector<std::string>{"7.5", "3", "0"})) << "the stored record stays untouched";

    writeMidFrame(1280, 720);
    m = open();
    ASSERT_EQ(m->recWidth, 1280);
    m->handlePinch(0.04);  // 4 points: the jaws alone
    typeSize(m, "1.8");
    EXPECT_EQ(m->distString, "0");
    // Trailing text spoils the whole entry: the size drops to 0 instead of keeping the earlier
    // 1.8.
    typeSize(m, "1.8 m");
    EXPECT_EQ(m->insize, 0);
    m->handlePinch(26);  // 104 points
    EXPECT_EQ(m->distString, "0") << "no size, no distance";
    typeSize(m, "1.8");
    EXPECT_EQ(m->distString, "16.46");
}

TEST_F(MeasureSizeTest, FeetRecord) {
    // The last argument is the unit; 1 makes the screen work in feet.
    defaults->set(kit::kDistDictKey, store::Value(kit::distDictText("30", "0", 1)));
    writeMidFrame(640, 360);
    MeasureSize* m = open(2.0);
    EXPECT_EQ(m->measureSize->placeholderText(), "ft");
    m->handlePinch(1.04);
    typeSize(m, "6");
    // A 640-pixel frame shown 1280 points wide: 1280 / 640 x 1280 x 6 / 100 / 2.
    EXPECT_EQ(m->measureDist->text(), "76.80 ft");
    m->goBack();
    settle();
    EXPECT_EQ(stored(), (std::vector<std::string>{"76.80", "0", "1"}));
}

TEST_F(MeasureSizeTest, MouseStandsInForTheGestures) {
    writeMidFrame(1280, 720);
    MeasureSize* m = open();
    const double x0 = m->mblobX, y0 = m->mblobY;
    const QPointF start(300, 300), end(340, 290);
    QMouseEvent press(QEvent::MouseButtonPress, start, m->mapToGlobal(start), Qt::LeftButton, Qt::LeftButton, Qt::NoModifier);
    // A move is caused by no button, so the left one appears only among those held down.
    QMouseEvent move(QEvent::MouseMove, end, m->mapToGlobal(end), Qt::NoButton, Qt::LeftButton, Qt::NoModifier);
    QCoreApplication::sendEvent(m, &press);
    QCoreApplication::sendEvent(m, &move);
    EXPECT_DOUBLE_EQ(m->mblobX, x0 + 40);
    EXPECT_DOUBLE_EQ(m->mblobY, y0 - 10);

    // An angle delta of 120 is one notch of an ordinary wheel.
    QWheelEvent up(QPointF(300, 300), m->mapToGlobal(QPointF(300, 300)), QPoint(), QPoint(0, 120), Qt::NoButton,
                   Qt::NoModifier, Qt::NoScrollPhase, false);
    QCoreApplication::sendEvent(m, &up);
    EXPECT_NEAR(m->msize, 105, 1e-9);
    EXPECT_EQ(m->angle, 0);
    QWheelEvent turn(QPointF(300, 300), m->mapToGlobal(QPointF(300, 300)), QPoint(), QPoint(120, 0), Qt::NoButton,
                     Qt::ShiftModifier, Qt::NoScrollPhase, false);
    QCoreApplication::sendEvent(m, &turn);
    EXPECT_NEAR(m->msize, 105, 1e-9);
    EXPECT_NEAR(m->angle, -2 * M_PI / 180, 1e-12);
}

}  // namespace
}  // namespace live
