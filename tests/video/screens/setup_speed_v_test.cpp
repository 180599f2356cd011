/*
 * Checks the settings screen of the speed measurement: how stored records become selected segments
 * and text, and what leaving the screen writes back. goBack() saves the settings, the export
 * format and the distance, while popSelf() leaves without saving, and the tests use that
 * difference to keep the defaults as they were. Most cases therefore seed the defaults, open a
 * screen, change controls and leave, then read the records or open a second screen.
 */
#include <QLineEdit>
#include <QPushButton>

#include "app/shell/storyboard.h"
#include "kit/dist_dict.h"
#include "platform/text/locale.h"
#include "platform/ui/controls/segmented_control.h"
#include "kit/setup_export.h"
#include "video/setup_speed_v_form.h"
#include "video/screens/measure_dist_v.h"
#include "video/screens/setup_speed_v.h"
#include "video/video_records.h"
#include "video_screen_fixture.h"

namespace video {
namespace {

class SetupSpeedVTest : public videotest::VideoScreenTest {
protected:
    setupSpeedV* open() { return push(new setupSpeedV); }
    // The order decimal, separator, enclosure, extension matches that of kit::SetupExport, so the
    // same four numbers can be compared with either.
    std::vector<int> exportControls(const setupSpeedV* s) const {
        return {s->decimalBtn->selectedSegmentIndex(), s->separatorBtn->selectedSegmentIndex(),
                s->encloseBtn->selectedSegmentIndex(), s->extensionBtn->selectedSegmentIndex()};
    }
};

TEST_F(SetupSpeedVTest, FreshInstallFollowsTheLocalesDecimalMark) {
    // Index 1 stands for the decimal comma and for the semicolon, so a locale with a decimal comma
    // moves both controls, not just the first.
    const std::pair<const char*, std::vector<int>> cases[] = {{"en_US", {0, 0, 0, 0}}, {"de_DE", {1, 1, 0, 0}}};
    for (const auto& [locale, controls] : cases) {
        text::setCurrentLocale(locale);
        setupSpeedV* s = open();
        EXPECT_EQ(exportControls(s), controls) << locale;
        EXPECT_EQ(s->speedBar->selectedSegmentIndex(), 0);
        EXPECT_EQ(s->trackingModeBtn->selectedSegmentIndex(), 0);
        EXPECT_EQ(s->confidenceBtn->selectedSegmentIndex(), 1);
        // Comparing with a std::string compares the text; two const char pointers would compare
        // addresses.
        EXPECT_EQ(s->distField->text(), locale == std::string("en_US") ? "0.00" : "0,00");
        if (locale == std::string("en_US")) grab("setup_speed_v.png");
        s->popSelf();  // not through the back action: nothing is stored
        settle();
    }
    EXPECT_FALSE(defaults->contains(kSetSpeedVKey));
    EXPECT_FALSE(defaults->contains(kit::kSetupExportKey));
    EXPECT_FALSE(defaults->contains(kit::kDistDictKey));
}

TEST_F(SetupSpeedVTest, EveryControlIsStoredAndShownAgain) {
    for (int confidence = 0; confidence < 5; ++confidence) {
        SCOPED_TRACE(confidence);
        setupSpeedV* s = open();
        // The speed index runs against the confidence index, so mixing up the two fields would
        // show in every round but the middle one, where both are 2.
        s->speedBar->setSelectedSegmentIndex(4 - confidence);
        // The modes run 0, 1, 2, 0, 1, so the confidence is also saved with the modes that have no
        // confidence row.
        s->trackingModeBtn->setSelectedSegmentIndex(confidence % 3);
        s->confidenceBtn->setSelectedSegmentIndex(confidence);
        s->decimalBtn->setSelectedSegmentIndex(1);
        s->separatorBtn->setSelectedSegmentIndex(2);
        s->encloseBtn->setSelectedSegmentIndex(1);
        s->extensionBtn->setSelectedSegmentIndex(1);
        s->goBack();
        settle();
        EXPECT_EQ(navigator()->depth(), 1);

        const auto stored = defaults->dictionary(kSetSpeedVKey);
        ASSERT_TRUE(stored);
        EXPECT_TRUE(stored->at("speedIndex").is<int64_t>());
        EXPECT_TRUE(stored->at("confidence").is<float>());
        // The confidence is stored as a fraction, not as an index: segment 0 gives 0.2, segment 2
        // gives 0.6 and segment 4 gives 1.0.
        EXPECT_FLOAT_EQ(*stored->at("confidence").get<float>(), float(confidence + 1) / 5);
        EXPECT_EQ(kit::readSetupExport(defaults->object(kit::kSetupExportKey)), (kit::SetupExport{1, 2, 1, 1}));

        // A new screen has to take its state from the defaults, which shows that the saved values
        // can be read back and not just written.
        setupSpeedV* again = open();
        EXPECT_EQ(again->speedBar->selectedSegmentIndex(), 4 - confidence);
        EXPECT_EQ(again->trackingModeBtn->selectedSegmentIndex(), confidence % 3);
        EXPECT_EQ(again->confidenceBtn->selectedSegmentIndex(), confidence);
        EXPECT_EQ(exportControls(again), (std::vector<int>{1, 2, 1, 1}));
        again->popSelf();
        settle();
    }
}

TEST_F(SetupSpeedVTest, DistanceIsShownAndStored) {
    // The record is what is stored, shown the expected text and unit the expected segment. The
    // text has two decimals for 2.5 and one for 12 and 1234.5.
    struct Case {
        store::Dictionary record;
        const char* shown;
        int unit;
    } cases[] = {
        {kit::distDictNumber(2.5f, 0, 0), "2.50", 0},
        {kit::distDictNumber(12, 0, 1), "12.0", 1},
        {kit::distDictNumber(1234.5f, 0, 0), "1234.5", 0},
        // The text layout Live Speed writes: unit index "1" is feet.
        {kit::distDictText("12.5", "0.0", 1), "12.5", 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.shown);
        defaults->set(kit::kDistDictKey, store::Value(c.record));
        setupSpeedV* s = open();
        EXPECT_EQ(s->distField->text(), c.shown);
        EXPECT_EQ(s->unitBar->selectedSegmentIndex(), c.unit);
        s->goBack();
        settle();
        const auto fields = kit::readDistDictLeading(defaults->object(kit::kDistDictKey));
        ASSERT_TRUE(fields && fields->distance);
        // The expected value is parsed from the shown text, since that text is what an unchanged
        // screen saves. The tolerance covers the float in the record.
        EXPECT_NEAR(*fields->distance, std::stod(c.shown), 1e-3) << "an unchanged save keeps the distance";
    }

    setupSpeedV* s = open();
    // A typed comma is accepted as the decimal mark, so this must be stored as 12.5 and not cut to
    // 12.
    s->distField->setText("12,5");
    s->unitBar->setSelectedSegmentIndex(1);
    s->goBack();
    settle();
    auto stored = defaults->dictionary(kit::kDistDictKey);
    ASSERT_TRUE(stored);
    EXPECT_FLOAT_EQ(stored->at("distance").toFloat(), 12.5f);
    // The number layout stores the unit as metres per unit, not as a segment index: 1 - 0.695 =
    // 0.305 for feet. Writing the sum in floats gives the same rounding as the stored value.
    EXPECT_FLOAT_EQ(stored->at("unit").toFloat(), 1 - 0.695f);
    EXPECT_FLOAT_EQ(stored->at("distanceR").toFloat(), 0);

    // A negative distance is refused: the one shown when the screen opened is kept.
    s = open();
    s->distField->setText("-3");
    s->goBack();
    settle();
    EXPECT_FLOAT_EQ(defaults->dictionary(kit::kDistDictKey)->at("distance").toFloat(), 12.5f);
}

TEST_F(SetupSpeedVTest, ConfidenceRowOnlyWithVision) {
    setupSpeedV* s = open();
    // The screen opens in mode 0, with the row shown. Putting mode 0 last therefore checks that
    // the row comes back after it was hidden.
    const std::pair<int, bool> cases[] = {{1, false}, {2, false}, {0, true}};
    for (const auto& [mode, shown] : cases) {
        s->trackingModeBtn->setSelectedSegmentIndex(mode);
        emit s->trackingModeBtn->valueChanged(mode);
        EXPECT_EQ(s->isRowShown(kVisionRowTag), shown) << mode;
        EXPECT_EQ(s->heightForRow(kVisionRowTag), shown ? 60 : 0);
    }
}

TEST_F(SetupSpeedVTest, MeasureButtonOpensTheSizeScreenWhenThereIsOne) {
    setupSpeedV* s = open();
    ASSERT_TRUE(s->measureBtn->isEnabled());
    s->measureBtn->click();
    settle();
    EXPECT_NE(top<measureDistV>(), nullptr);
    navigator()->pop();
    settle();
    EXPECT_EQ(navigator()->top(), s) << "back from measuring";

    // A build without the size-measuring screen greys the button out.
    ui::SceneRegistry bare = app::storyboard();
    // The window needs a root scene under the settings screen; an empty one will do. The registry
    // is declared before the window built from it, so it is destroyed after it.
    class StandInMenu final : public ui::Screen {};
    bare.registerScene<StandInMenu>("mainMenu");
    bare.registerScene<setupSpeedV>("setupSpeedV");
    ui::MainWindow other(bare);
    other.navigator()->setRootScene("mainMenu");
    settle();
    auto* without = new setupSpeedV;
    other.navigator()->push(without);
    settle();
    EXPECT_FALSE(without->measureBtn->isEnabled());
}

TEST_F(SetupSpeedVTest, InfoButtonsShowTheirHelp) {
    setupSpeedV* s = open();
    s->showInfo(23);
    // No help belongs to 99, so this call must add nothing to the single alert counted below.
    s->showInfo(99);
    settle();
    ASSERT_EQ(alerts.presented().size(), 1u);
    const ui::Alert& alert = alerts.presented().front().alert;
    EXPECT_EQ(alert.title, "Tracking mode");
    // No translation service is set up here, so Close is the only way out (see the kit's help-alert tests).
    ASSERT_EQ(alert.actions.size(), 1u);
    EXPECT_EQ(alert.actions[0].title, "Close");
}

TEST_F(SetupSpeedVTest, StoredIndicesOutsideTheControlsSelectTheFirstSegment) {
    // Out-of-range values do not all end up at the first segment: indices 9 and -2 fall back to 0,
    // but the confidence of 40, far above 1.0, is held at the last segment, 4.
    defaults->set(kSetSpeedVKey,
                  store::Value(store::Dictionary{{"speedIndex", 9}, {"trackingMode", -2}, {"confidence", 40.0f}}));
    defaults->set(kit::kSetupExportKey,
                  store::Value(store::Dictionary{{"decimal", 5}, {"separator", 2}, {"enclosure", -1}, {"extension", 7}}));
    setupSpeedV* s = open();
    EXPECT_EQ(s->speedBar->selectedSegmentIndex(), 0);
    EXPECT_EQ(s->trackingModeBtn->selectedSegmentIndex(), 0);
    EXPECT_EQ(s->confidenceBtn->selectedSegmentIndex(), 4);
    EXPECT_EQ(exportControls(s), (std::vector<int>{0, 2, 0, 0}));
}

}  // namespace
}  // namespace video
