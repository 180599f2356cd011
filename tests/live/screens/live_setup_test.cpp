/*
 * These tests fill in the live settings screen, leave it and compare what was stored with what the
 * screen shows when opened again. Two records in the defaults are involved: the settings read by
 * readLiveSet and the distance record under kDistDictKey, which the distance tools write too.
 * goBack is the step that stores, so a test calls it and settle before it reads a record. Refused
 * input shows a warning under its field while it is typed, and leaving then keeps the stored
 * distance or, for the snapshot limit, stores 0.
 */
#include <QCheckBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QSlider>

#include "kit/dist_dict.h"
#include "live/live_set.h"
#include "live/screens/live_setup.h"
#include "live/screens/measure_size.h"
#include "platform/text/locale.h"
#include "platform/ui/controls/segmented_control.h"
#include "screen_fixture.h"

namespace live {
namespace {

class LiveSetupTest : public livetest::ScreenTest {
protected:
    // The handover holds, in this order, whether there is a wide lens, the camera's field of view
    // that is passed on to the size tool, and a flag that is false for an older device.
    LiveSetup* open(LiveSetup::Handover h = {}) {
        auto* screen = dynamic_cast<LiveSetup*>(root()->performTransition("showLiveSetup", h));
        settle();
        return screen;
    }
    // The distance record as three texts: distance, right distance, unit index. No record gives an
    // empty vector, so a caller that indexes it needs a stored record. An entry that is missing or
    // not text reads as "?", which tells a record with numbers from one with texts.
    std::vector<std::string> storedDistDict() const {
        auto dict = defaults->dictionary(kit::kDistDictKey);
        if (!dict) return {};
        std::vector<std::string> out;
        for (const char* key : {"distance", "distanceR", "unit"}) {
            auto it = dict->find(key);
            out.push_back(it != dict->end() && it->second.is<std::string>() ? *it->second.get<std::string>() : "?");
        }
        return out;
    }
};

TEST_F(LiveSetupTest, FreshInstall) {
    LiveSetup* s = open();
    ASSERT_NE(s, nullptr);
    EXPECT_EQ(s->distField->text(), "") << "no distance is made up";
    EXPECT_EQ(s->distFieldR->text(), "");
    EXPECT_EQ(s->speedUnitBtn->selectedSegmentIndex(), 0);
    EXPECT_EQ(s->trackingBtn->selectedSegmentIndex(), 0);
    EXPECT_EQ(s->lensBtn->selectedSegmentIndex(), 1);
    EXPECT_FALSE(s->lensBtn->isSegmentEnabled(0)) << "no wide lens handed over";
    EXPECT_EQ(s->sensLabel->text(), "0.80");
    EXPECT_EQ(s->snapSpeedField->text(), "0.0");
    EXPECT_EQ(s->snapSpeedLabel->text(), "Only above speed (m/s)");
    EXPECT_TRUE(s->distUnitBtn->isVisibleTo(s)) << "en_US offers feet";
    EXPECT_EQ(s->distanceLabel->text(), "Distance to the object");
    grab("live_setup.png");

    s->speedUnitBtn->setSelectedSegmentIndex(1);
    // Emitted by hand to stand for the user's tap; the label under test follows the unit.
    emit s->speedUnitBtn->valueChanged(1);
    EXPECT_EQ(s->snapSpeedLabel->text(), "Only above speed (km/h)");
    // The slider counts thousandths: 656 is 0.656, shown rounded to 0.66.
    s->sensSlider->setValue(656);
    EXPECT_EQ(s->sensLabel->text(), "0.66");
}

TEST_F(LiveSetupTest, RegionDecidesTheUnitControl) {
    // The region counts, not the language: Ireland is English too and gets no unit control.
    const std::pair<const char*, bool> regions[] = {{"en_GB", true}, {"en_US", true}, {"de_DE", false}, {"en_IE", false}};
    for (const auto& [locale, shown] : regions) {
        text::setCurrentLocale(locale);
        LiveSetup* s = open();
        EXPECT_EQ(s->distUnitBtn->isVisibleTo(s), shown) << locale;
        // Needed for the check at the end: leaving without a distance would store no record, and
        // there would be no unit to read.
        s->distField->setText("25");
        s->goBack();
        settle();
    }
    // Hidden, it still stores the unit of its laid-out selection: metres.
    EXPECT_EQ(storedDistDict()[2], "0");
}

TEST_F(LiveSetupTest, EveryControlIsStoredAndShownAgain) {
    // With a wide lens handed over, segment 0 of the lens control is enabled and can be stored
    // below.
    LiveSetup* s = open({true, 1.4, true});
    ASSERT_TRUE(s->lensBtn->isSegmentEnabled(0));
    // Typed with a decimal comma but stored and shown again with a point, whatever the locale of
    // the run.
    s->distField->setText("12,5");
    s->distFieldR->setText("8,25");
    s->distUnitBtn->setSelectedSegmentIndex(1);
    s->speedUnitBtn->setSelectedSegmentIndex(3);
    s->trackingBtn->setSelectedSegmentIndex(2);
    s->lensBtn->setSelectedSegmentIndex(0);
    s->autoresetBtn->setChecked(true);
    s->voiceBtn->setChecked(true);
    s->voiceSpeed->setValue(350);
    s->snapBtn->setChecked(true);
    s->snapSpeedField->setText("12,5");
    s->sensSlider->setValue(650);
    s->flickerBtn->setSelectedSegmentIndex(1);
    s->goBack();
    settle();
    // Back on the first screen, so goBack closed the settings as well as storing them.
    EXPECT_EQ(navigator()->depth(), 1);

    LiveSet expected;
    expected.speedBtn = 3;
    // Index, name and factor belong together: segment 3 is the knot, and 1.944 turns metres per
    // second into knots.
    expected.speedUnit = "knot";
    expected.unitCorr = 1.944;
    expected.objectType = 2;
    expected.cameraLens = 0;
    expected.autoReset = true;
    expected.voice = true;
    expected.voiceSpeed = 0.35f;
    expected.snapShot = true;
    expected.snapSpeed = 12.5;
    expected.sensitivity = 0.65f;
    expected.flicker = 1;
    LiveSet stored;
    ASSERT_TRUE(readLiveSet(*defaults, stored));
    EXPECT_EQ(stored, expected);
    EXPECT_EQ(storedDistDict(), (std::vector<std::string>{"12.5", "8.25", "1"}));

    LiveSetup* again = open({true, 1.4, true});
    EXPECT_EQ(again->distField->text(), "12.5");
    EXPECT_EQ(again->distFieldR->text(), "8.25");
    EXPECT_EQ(again->distUnitBtn->selectedSegmentIndex(), 1);
    EXPECT_EQ(again->speedUnitBtn->selectedSegmentIndex(), 3);
    EXPECT_EQ(again->trackingBtn->selectedSegmentIndex(), 2);
    EXPECT_EQ(again->lensBtn->selectedSegmentIndex(), 0);
    EXPECT_TRUE(again->autoresetBtn->isChecked());
    EXPECT_TRUE(again->voiceBtn->isChecked());
    EXPECT_EQ(again->voiceSpeed->value(), 350);
    EXPECT_TRUE(again->snapBtn->isChecked());
    EXPECT_EQ(again->snapSpeedField->text(), "12.5");
    EXPECT_EQ(again->sensSlider->value(), 650);
    EXPECT_EQ(again->sensLabel->text(), "0.65");
    EXPECT_EQ(again->flickerBtn->selectedSegmentIndex(), 1);
    EXPECT_EQ(again->snapSpeedLabel->text(), "Only above speed (knot)");

    // A limit that is no number is stored as 0; a number-layout record shows its numbers.
    again->snapSpeedField->setText("12.5 km/h");
    again->goBack();
    settle();
    ASSERT_TRUE(readLiveSet(*defaults, stored));
    EXPECT_EQ(stored.snapSpeed, 0);
    // The arguments are distance, right distance and unit. A right distance of 0 means none and
    // shows as an empty field.
    defaults->set(kit::kDistDictKey, store::Value(kit::distDictNumber(12.5f, 0, 1)));
    LiveSetup* third = open();
    EXPECT_EQ(third->distField->text(), "12.5");
    EXPECT_EQ(third->distFieldR->text(), "");
    EXPECT_EQ(third->distUnitBtn->selectedSegmentIndex(), 1);
}

// A distance saved by a distance tool is shown as the tool showed it, not with every digit of the
// float; looking at it changes nothing, typing another one stores that.
TEST_F(LiveSetupTest, AToolsDistanceIsShownRoundedAndKeptToItsLastDigit) {
    defaults->set(kit::kDistDictKey, store::Value(kit::distDictNumber(20.002493f, 0, 0)));
    LiveSetup* s = open();
    EXPECT_EQ(s->distField->text(), "20.0");
    // Storing the text of the field here would turn 20.002493 into 20.0, so an untouched field
    // must leave the record alone.
    s->goBack();
    settle();
    auto stored = defaults->object(kit::kDistDictKey);
    ASSERT_TRUE(stored);
    EXPECT_EQ(*stored, store::Value(kit::distDictNumber(20.002493f, 0, 0))) << "the record stays as it was";

    s = open();
    s->distField->setText("21.5");
    s->goBack();
    settle();
    // A typed distance replaces the record of numbers with one of texts.
    EXPECT_EQ(defaults->object(kit::kDistDictKey), store::Value(kit::distDictText("21.5", "", 0)));
}

TEST_F(LiveSetupTest, ARefusedDistanceIsExplainedAndTheStoredOneKept) {
    // The limit is 10 km in either unit: 32809 feet are 10000.18 m and just too far. The right
    // distance is optional, so 0 and an empty field are accepted there and refused or treated as
    // none on the left.
    struct Case {
        const char* typed;
        bool right;  // typed into the right-distance field
        int unit;    // of the stored record and the unit control
        const char* stored;  // what the field's key holds after leaving
    } cases[] = {
        {"0", false, 0, "25"},        {"-5", false, 0, "25"},      {"abc", false, 0, "25"},
        {"1e6", false, 0, "25"},      {"10000.5", false, 0, "25"}, {"32809", false, 1, "25"},
        {"inf", false, 0, "25"},      {"nan", false, 0, "25"},     {"12,5", false, 0, "12.5"},
        {"  7 ", false, 0, "7"},      {"10000", false, 0, "10000"},
        {"-5", true, 0, "8"},         {"abc", true, 0, "8"},       {"32809", true, 1, "8"},
        {"0", true, 0, "0"},          {"", true, 0, "0.0"},        {"12,5", true, 0, "12.5"},
    };
    for (const auto& c : cases) {
        // Each round starts from 25 and 8 again, so that a value accepted in one case cannot pass
        // for the kept one in the next.
        defaults->set(kit::kDistDictKey, store::Value(kit::distDictText("25", "8", c.unit)));
        LiveSetup* s = open();
        EXPECT_FALSE(s->distWarning->isVisibleTo(s)) << c.typed;
        EXPECT_FALSE(s->distWarningR->isVisibleTo(s)) << c.typed;
        (c.right ? s->distFieldR : s->distField)->setText(c.typed);
        // Refusal is read off the table: the field still holds its starting value. A new case
        // whose accepted value is 25 on the left or 8 on the right would be taken for a refused
        // one.
        const bool refused = std::string(c.stored) == (c.right ? "8" : "25");
        EXPECT_EQ((c.right ? s->distWarningR : s->distWarning)->isVisibleTo(s), refused) << c.typed;
        // The warning belongs to the field that was typed into; the other one stays quiet.
        EXPECT_FALSE((c.right ? s->distWarning : s->distWarningR)->isVisibleTo(s)) << c.typed;
        s->goBack();
        settle();
        const std::string unit = std::to_string(c.unit);
        EXPECT_EQ(storedDistDict(), (c.right ? std::vector<std::string>{"25", c.stored, unit}
                                             : std::vector<std::string>{c.stored, "8", unit}))
            << "'" << c.typed << "'";
    }

    // Both fields refused at once: a picture to look at, then the right field mended alone.
    LiveSetup* s = open();
    // The last round left 25 and 12.5 in metres. The left field stays refused and keeps 25, while
    // the emptied right one is accepted and replaces 12.5 with 0.0.
    s->distField->setText("1000000");
    s->distFieldR->setText("-5");
    EXPECT_EQ(s->distWarning->text(), "Enter a distance above 0 and at most 10 km");
    EXPECT_EQ(s->distWarningR->text(), "Leave empty or enter a distance above 0 and at most 10 km");
    grab("live_setup_refused_distance.png");
    s->distFieldR->setText("");
    EXPECT_FALSE(s->distWarningR->isVisibleTo(s));
    EXPECT_TRUE(s->distWarning->isVisibleTo(s));
    s->goBack();
    settle();
    EXPECT_EQ(storedDistDict(), (std::vector<std::string>{"25", "0.0", "0"}));
}

// A snapshot limit that is not a number is stored as 0, and said under the field while it is typed.
TEST_F(LiveSetupTest, ASnapshotLimitThatIsNoNumberIsSaid) {
    // An empty field and 0 also store 0 but bring no warning, as they are valid ways to ask for no
    // limit. 1e999 has the form of a number but is too large for a double.
    const struct {
        const char* typed;
        bool said;
        double stored;
    } cases[] = {
        {"abc", true, 0}, {"nan", true, 0}, {"1e999", true, 0}, {"12.5 km/h", true, 0},
        {"12,5", false, 12.5}, {"", false, 0}, {"0", false, 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.typed);
        LiveSetup* s = open();
        // The screen opens with the limit that the round before stored. A 0 left by a refused
        // entry comes back as an ordinary limit without a warning.
        EXPECT_FALSE(s->snapSpeedWarning->isVisibleTo(s));
        s->snapSpeedField->setText(c.typed);
        EXPECT_EQ(s->snapSpeedWarning->isVisibleTo(s), c.said);
        if (c.said) {
            EXPECT_EQ(s->snapSpeedWarning->text(), "Not a number: 0 is stored, so every speed gets a snapshot");
            if (std::string(c.typed) == "abc") grab("live_setup_snap_speed_refused.png");
        }
        s->goBack();
        settle();
        LiveSet stored;
        ASSERT_TRUE(readLiveSet(*defaults, stored));
        EXPECT_EQ(stored.snapSpeed, c.stored);
    }
}

TEST_F(LiveSetupTest, NoDistanceStaysNoDistance) {
    // Nothing stored: looking at the settings and going back stores none (a made-up 10 m read
    // the demo ball at 4 m/s); emptying a stored distance removes it.
    LiveSetup* s = open();
    s->goBack();
    settle();
    EXPECT_FALSE(defaults->contains(kit::kDistDictKey));

    // Here a record exists, but its distance is 0. It is shown as an empty field, and leaving
    // removes the record.
    defaults->set(kit::kDistDictKey, store::Value(kit::distDictNumber(0, 0, 1)));  // the video mode's "none"
    s = open();
    EXPECT_EQ(s->distField->text(), "");
    s->goBack();
    settle();
    EXPECT_FALSE(defaults->contains(kit::kDistDictKey));

    defaults->set(kit::kDistDictKey, store::Value(kit::distDictText("25", "8", 0)));
    s = open();
    EXPECT_EQ(s->distField->text(), "25");
    // Empty means no distance and is not an error, so there is no warning. Leaving drops the whole
    // record, including the right distance of 8 and the unit.
    s->distField->setText("");
    EXPECT_FALSE(s->distWarning->isVisibleTo(s));
    s->goBack();
    settle();
    EXPECT_FALSE(defaults->contains(kit::kDistDictKey));
}

TEST_F(LiveSetupTest, SwitchingTheUnitChecksTheDistanceAgain) {
    defaults->set(kit::kDistDictKey, store::Value(kit::distDictText("20000", "", 1)));  // 6.1 km
    LiveSetup* s = open();
    EXPECT_FALSE(s->distWarning->isVisibleTo(s));
    s->distUnitBtn->setSelectedSegmentIndex(0);
    // The number in the field does not change here, so the signal from the unit control has to
    // trigger the check.
    emit s->distUnitBtn->valueChanged(0);
    EXPECT_TRUE(s->distWarning->isVisibleTo(s)) << "20000 m is more than 10 km";
    s->goBack();
    settle();
    // The unit is kept along with the refused distance. Storing the new unit alone would turn
    // 20000 feet into 20000 metres.
    EXPECT_EQ(storedDistDict(), (std::vector<std::string>{"20000", "0.0", "1"})) << "the record as it was";
}

TEST_F(LiveSetupTest, LeavingOtherwiseStoresNothing) {
    LiveSetup* s = open();
    s->snapSpeedField->setText("30");
    // Closes the screen without goBack, so neither the typed limit nor a distance reaches the
    // defaults.
    navigator()->pop();
    settle();
    EXPECT_FALSE(defaults->contains(kLiveSetKey));
    EXPECT_FALSE(defaults->contains(kit::kDistDictKey));
}

TEST_F(LiveSetupTest, TrackingModeOnAnOlderDevice) {
    // The last flag is false: the label then names a frame rate, 30 fps at first and 15 fps for
    // tracking mode 2.
    LiveSetup* s = open({false, 1.4, false});
    EXPECT_EQ(s->trackingLabel->text(), "Tracking mode (30 fps)");
    EXPECT_EQ(s->heightForRow(1), 60);
    EXPECT_TRUE(s->sensSlider->isVisibleTo(s));
    s->trackingBtn->setSelectedSegmentIndex(2);
    emit s->trackingBtn->valueChanged(2);
    EXPECT_EQ(s->trackingLabel->text(), "Tracking mode (15 fps)");
    // Mode 2 folds this row to height 0 and hides the sensitivity and flicker controls; the row
    // above keeps its height. Going back to mode 0 must bring them back.
    EXPECT_EQ(s->heightForRow(1), 0);
    EXPECT_EQ(s->heightForRow(0), 60);
    EXPECT_FALSE(s->sensSlider->isVisibleTo(s));
    EXPECT_FALSE(s->flickerBtn->isVisibleTo(s));
    s->trackingBtn->setSelectedSegmentIndex(0);
    emit s->trackingBtn->valueChanged(0);
    EXPECT_TRUE(s->flickerBtn->isVisibleTo(s));

    s->showInfo(1);
    settle();
    ASSERT_NE(alerts.showing(), nullptr);
    EXPECT_EQ(alerts.showing()->title, "Tracking mode");
    EXPECT_TRUE(alerts.showing()->message->text.contains("reduced to 15 fps"));
}

TEST_F(LiveSetupTest, MeasureSizeGetsTheFieldOfViewAndItsDistanceShows) {
    LiveSetup* s = open({false, 1.25, true});
    s->measureBtn->click();
    settle();
    auto* measure = top<MeasureSize>();
    ASSERT_NE(measure, nullptr);
    EXPECT_EQ(measure->camFov, 1.25);
    // Written while the size tool is open, as the tool's own result would be.
    defaults->set(kit::kDistDictKey, store::Value(kit::distDictText("16.46", "0", 0)));
    measure->goBack();
    settle();
    // It is the same screen object as before, not a new one, so the distance appears because the
    // fields are read again on return.
    EXPECT_EQ(top<LiveSetup>(), s);
    EXPECT_EQ(s->distField->text(), "16.46");
}

}  // namespace
}  // namespace live
