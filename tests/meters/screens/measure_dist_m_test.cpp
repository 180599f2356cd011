// The size-on-snapshot distance: the distance from the caliper, the typed size and the meter's
// view, what closing stores, and what it refuses.
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <fstream>

#include "kit/dist_dict.h"
#include "meters/screens/measure_dist_m.h"
#include "meters/screens/setup_speed_m.h"
#include "meters/snap_imprint.h"
#include "meters/speed_m_set.h"
#include "platform/image/codec.h"
#include "platform/store/app_paths.h"
#include "speed_m_fixture.h"

namespace meters {
namespace {

// Drives the distance screen as a user would: opened from the setup screen, with a snapshot file
// in the temporary directory and a stored view, then a caliper setting, a typed size and closing.
// The distance is the size times the shown picture width, divided by the view times the caliper
// opening, and zooming scales it. Closing stores the result in the distance record or explains in
// an alert why it did not. The file and the stored settings live outside the screen, so they have
// to be in place before open().
void writeSnapshot(int width, int height) {
    auto picture = image::BgraImage::make(width, height);
    ASSERT_TRUE(picture);
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x) {
            uint8_t* p = picture->row(y) + 4 * x;
            // Grey levels from 100 to 179 in diagonal bands, so the value fits in a byte. At x =
            // 50, y = 40 it is 100 + 90 % 80 = 110.
            p[0] = p[1] = p[2] = static_cast<uint8_t>(100 + (x + y) % 80);
            p[3] = 255;
        }
    auto jpeg = image::encodeJpeg(*picture, 80);
    ASSERT_TRUE(jpeg);
    // The temporary stream closes at the end of the statement, so the whole file is on disk before
    // a screen reads it.
    std::ofstream(*store::AppPaths::temporaryDir() / kSnapFile, std::ios::binary)
        .write(reinterpret_cast<const char*>(jpeg->data()), static_cast<std::streamsize>(jpeg->size()));
}

class MeasureDistMTest : public meterstest::SpeedMScreenTest {
protected:
    // Removes a snapshot left by an earlier test. Removing a file that is not there is no error.
    MeasureDistMTest() { std::filesystem::remove(*store::AppPaths::temporaryDir() / kSnapFile); }

    // Goes through the setup screen, settling after each step. The result is null if the distance
    // screen did not come to the top, so callers check it first.
    measureDistM* open() {
        auto* setup = root()->performTransition("showSetupM", SetupSpeedMHandover{false, this});
        settle();
        setup->showScene("measureDistM");
        settle();
        return top<measureDistM>();
    }
    static void typeSize(measureDistM* m, const QString& text) {
        m->measureSize->setText(text);
        // Setting the text from code does not emit Qt's textEdited signal, so the handler is
        // called directly.
        m->sizeEdited();
    }
};

TEST_F(MeasureDistMTest, DistanceFromTheCaliperAndTheMetersView) {
    writeSnapshot(1280, 720);
    defaults->set(kFovDictMKey, store::Value(store::Dictionary{{"fov", 1.2f}, {"zoom", 1.0f}}));
    measureDistM* m = open();
    ASSERT_NE(m, nullptr);
    EXPECT_EQ(m->recWidth, 1280);
    const double shown = m->pictureFrame().width();
    ASSERT_GT(shown, 0);
    // The caliper's jaws take 4 of this, which leaves the opening of 100 used in the expected
    // distance below.
    m->msize = 104;
    // A decimal comma has to be read like a point.
    typeSize(m, "1,8");
    EXPECT_FLOAT_EQ(m->insize, 1.8f);
    ASSERT_TRUE(m->measured());
    EXPECT_NEAR(*m->measured(), 1.8 * shown / (1.2 * 100), 1e-4);
    grab("measure_dist_m.png");
    // Zooming without moving the caliper doubles the distance.
    m->zoomaMeasure();
    EXPECT_NEAR(*m->measured(), 2 * 1.8 * shown / (1.2 * 100), 1e-4);
}

TEST_F(MeasureDistMTest, ClosingStoresTheDistanceInTheRecordsUnit) {
    writeSnapshot(1280, 720);
    defaults->set(kFovDictMKey, store::Value(store::Dictionary{{"fov", 1.2f}, {"zoom", 2.0f}}));
    struct Case {
        std::optional<float> storedUnit;  // none: no record
        float written;
        const char* label;
    } cases[] = {{0.305f, 0.305f, "ft"}, {std::nullopt, 1.0f, "m"}, {1.0f, 1.0f, "m"}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.written);
        // The round before has stored a record, so the case without one must remove it.
        if (c.storedUnit)
            defaults->set(kit::kDistDictKey, store::Value(kit::distDictNumberFactor(5, 7, *c.storedUnit)));
        else
            defaults->remove(kit::kDistDictKey);
        measureDistM* m = open();
        ASSERT_NE(m, nullptr);
        EXPECT_EQ(m->measureUnit->text(), c.label);
        m->msize = 204;
        typeSize(m, "1.8");
        ASSERT_TRUE(m->measured());
        EXPECT_TRUE(m->measureDist->text().endsWith(c.label));
        // Read before closing, because the screen may be gone afterwards.
        const double distance = *m->measured();
        m->closeMeasure();
        settle();
        const auto dict = defaults->dictionary(kit::kDistDictKey);
        ASSERT_TRUE(dict);
        EXPECT_FLOAT_EQ(dict->at("distance").toFloat(), static_cast<float>(distance));
        // Closing writes a plain distance, so distanceR becomes 0 whatever the earlier record
        // held.
        EXPECT_FLOAT_EQ(dict->at("distanceR").toFloat(), 0);
        EXPECT_FLOAT_EQ(dict->at("unit").toFloat(), c.written);
        // Closes the setup screen as well, so the next round opens both afresh with its own
        // settings.
        top<setupSpeedM>()->closeSetup();
        settle();
    }
}

TEST_F(MeasureDistMTest, NoUsableDistanceIsStoredAndTheScreenSaysSo) {
    const store::Dictionary kept{{"distance", 12.0f}, {"distanceR", 0.0f}, {"unit", 1.0f}};
    struct Case {
        const char* what;
        bool snapshot;
        bool view;
        // Must exceed 4 to leave an opening: 3 leaves none. 4.0001 leaves about 0.0001, so the
        // distance is about 1.8 / (1.2 * 0.0001) = 15000 times the shown width, far beyond 10 km.
        float caliper;
    } cases[] = {
        {"no snapshot", false, true, 104},
        {"no view stored", true, false, 104},
        {"caliper within its jaws", true, true, 3},
        {"beyond 10 km", true, true, 4.0001f},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        defaults->set(kit::kDistDictKey, store::Value(kept));
        // The round before may have written a snapshot, which would hide the case without one.
        std::filesystem::remove(*store::AppPaths::temporaryDir() / kSnapFile);
        if (c.snapshot) writeSnapshot(640, 360);
        if (c.view) defaults->set(kFovDictMKey, store::Value(store::Dictionary{{"fov", 1.2f}, {"zoom", 1.0f}}));
        else defaults->remove(kFovDictMKey);
        measureDistM* m = open();
        ASSERT_NE(m, nullptr);
        m->msize = c.caliper;
        typeSize(m, "1.8");
        m->closeMeasure();
        settle();
        ASSERT_NE(alerts.showing(), nullptr);
        EXPECT_EQ(alerts.showing()->title, "Distance not stored");
        EXPECT_EQ(top<measureDistM>(), m) << "the screen stays until the alert is read";
        alerts.tap("OK");
        settle();
        EXPECT_EQ(top<measureDistM>(), nullptr);
        // The whole earlier record has to survive, not only its distance.
        EXPECT_EQ(defaults->object(kit::kDistDictKey), store::Value(kept));
        top<setupSpeedM>()->closeSetup();
        settle();
    }
}

TEST_F(MeasureDistMTest, OpeningAndClosingWithoutASizeStoresNothing) {
    writeSnapshot(1280, 720);
    measureDistM* m = open();
    ASSERT_NE(m, nullptr);
    // With no size typed, closing has nothing to refuse, so no alert appears and the screen leaves
    // no record.
    m->closeMeasure();
    settle();
    EXPECT_EQ(alerts.showing(), nullptr);
    EXPECT_FALSE(defaults->contains(kit::kDistDictKey));
}

}  // namespace
}  // namespace meters
