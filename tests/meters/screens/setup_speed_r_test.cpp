// Divad E's settings screen under a stand-in Divad E screen: what it stores (and when it stores
// nothing), the role control's actions on the link, the rows each role sees, and the help texts.
#include <gtest/gtest.h>

#include <QCheckBox>
#include <QLabel>
#include <QLineEdit>
#include <QProgressBar>
#include <QPushButton>

#include "meters/screens/setup_speed_r.h"
#include "meters/screens/speed_r_delegate.h"
#include "meters/setup_speed_r_form.h"
#include "platform/ui/controls/segmented_control.h"
#include "support/window_test.h"

namespace meters {
namespace {

// Plays two parts at once: the root screen that the settings open from, and the delegate they act
// on. The calls are kept in order, so a test can check both what was asked of the link and what
// was not.
class StandInSpeedR final : public ui::Screen, public speedRDelegate {
public:
    StandInSpeedR() { setWindowTitle(QStringLiteral("Divad E")); }
    void setUpPP() override { calls.push_back("setUpPP"); }
    void tearDownMultipeer() override { calls.push_back("tearDownMultipeer"); }
    void startSync() override { calls.push_back("startSync"); }
    std::vector<std::string> calls;
};

class SetupSpeedRTest : public testenv::WindowTest {
protected:
    // The scenes are registered before the window opens, because the window finds its root by the
    // name speedR.
    SetupSpeedRTest() {
        registry.registerScene<StandInSpeedR>("speedR");
        registerSetupSpeedR(registry);
        openWindow("speedR", QSize(1000, 700));
    }
    StandInSpeedR* speedR() const { return dynamic_cast<StandInSpeedR*>(root()); }
    // Every opening makes the screen read the stored record afresh, so tests open it again to see
    // what was really kept. The root is passed as the delegate.
    setupSpeedR* open() {
        auto* s = dynamic_cast<setupSpeedR*>(root()->performTransition("showRemoteSetup", setupSpeedR::Handover{speedR()}));
        settle();
        return s;
    }
    // Leaving is the moment when settings are normally stored. The events are settled afterwards,
    // so the pointer should not be used again.
    void leave(setupSpeedR* s) {
        s->goBack();
        settle();
    }
    // Sends valueChanged even when the segment is already selected, which one test uses on
    // purpose.
    static void choose(ui::SegmentedControl* control, int segment) {
        control->setSelectedSegmentIndex(segment);
        emit control->valueChanged(segment);
    }
    // The empty optional tells a missing record from one that holds default values.
    std::optional<SpeedRSettings> stored() const {
        if (!defaults->contains(kSetSpeedRemoteKey)) return std::nullopt;
        return readSetSpeedRemote(defaults->object(kSetSpeedRemoteKey));
    }
};

TEST_F(SetupSpeedRTest, ADistanceTypedInFeetIsStoredInMetresAndShownInFeetAgain) {
    setupSpeedR* s = open();
    ASSERT_NE(s, nullptr);
    choose(s->startModeBar, 2);
    s->distField->setText("30,5");
    leave(s);
    EXPECT_EQ(stored()->distance, 30.5f) << "a decimal comma is read as the mark";

    s = open();
    s->distField->setText("100");
    // The typed number stays when the unit changes: 100 is taken as feet and stored as 100 * 0.305
    // = 30.5 metres. On the next opening it is divided back and shows 100.
    choose(s->distunitBtn, 1);
    leave(s);
    EXPECT_FLOAT_EQ(stored()->distance, 30.5f);
    EXPECT_EQ(stored()->distUnit, 1);

    s = open();
    EXPECT_EQ(s->distField->text(), "100");
    EXPECT_EQ(s->distunitBtn->selectedSegmentIndex(), 1);
    const float before = stored()->distance;
    leave(s);
    // Compared exactly, not within a tolerance: repeated visits must not make the distance drift
    // through the conversion to feet and back.
    EXPECT_EQ(stored()->distance, before) << "saving again without a change stores the same distance";
}

TEST_F(SetupSpeedRTest, OpeningAndLeavingChangesNothingStored) {
    leave(open());
    EXPECT_FALSE(defaults->contains(kSetSpeedRemoteKey)) << "no record is made up";

    // A record the screen shows rounded, and one written as texts by another hand, stay as they are.
    store::Dictionary odd;
    // Only four fields are present, and the speed unit is the text 1. The control still shows
    // segment 1, yet leaving must neither turn the text into a number nor fill in the missing
    // fields.
    odd["mode"] = store::Value(2);
    odd["distance"] = store::Value(12.3456789f);
    odd["speedUnit"] = store::Value(std::string("1"));
    odd["autoReset"] = store::Value(true);
    defaults->set(kSetSpeedRemoteKey, store::Value(odd));
    const auto before = defaults->object(kSetSpeedRemoteKey);
    setupSpeedR* s = open();
    EXPECT_EQ(s->speedUnitBtn->selectedSegmentIndex(), 1);
    EXPECT_TRUE(s->autoresetBtn->isChecked());
    leave(s);
    EXPECT_EQ(defaults->object(kSetSpeedRemoteKey), before);
    EXPECT_TRUE(speedR()->calls.empty()) << "the link was not touched";
}

TEST_F(SetupSpeedRTest, ARefusedDistanceIsSaidAndNotStored) {
    setupSpeedR* s = open();
    choose(s->startModeBar, 2);
    // isVisibleTo asks whether the label would show with its screen, so the answer does not depend
    // on the window itself being visible.
    EXPECT_TRUE(s->distWarning->isVisibleTo(s)) << "no distance yet";
    // nan and 1e12 are forms that common number parsers accept, so parsing alone is not enough to
    // take a distance.
    for (const char* bad : {"0", "-5", "nan", "12 m", "1e12"}) {
        SCOPED_TRACE(bad);
        s->distField->setText(bad);
        // The warning follows the text as it changes, without editing having to end.
        EXPECT_TRUE(s->distWarning->isVisibleTo(s));
    }
    // The field still holds the last refused text. Changing another setting shows that a bad
    // distance does not hold back the rest of the record.
    s->snapBtn->setChecked(true);
    leave(s);
    ASSERT_TRUE(stored());
    EXPECT_TRUE(stored()->snapShot) << "the other settings are stored";
    EXPECT_FALSE(defaults->dictionary(kSetSpeedRemoteKey)->contains(kDistanceKey)) << "no distance, rather than 0";

    s = open();
    s->distField->setText("42");
    EXPECT_FALSE(s->distWarning->isVisibleTo(s));
    leave(s);
    s = open();
    s->distField->setText("-42");
    leave(s);
    // Here the earlier value survives a refused entry: -42 leaves the stored 42 alone.
    EXPECT_EQ(stored()->distance, 42.0f) << "a refused field keeps the stored distance";
}

TEST_F(SetupSpeedRTest, TheRoleControlActsOnTheLinkAtOnce) {
    setupSpeedR* s = open();
    EXPECT_EQ(s->startModeBar->titleForSegment(0), "None");
    choose(s->startModeBar, 2);
    EXPECT_EQ(s->syncText->text(), "Searching for Start Sender");
    EXPECT_EQ(s->startModeBar->titleForSegment(0), "Reset");
    // The signal comes again for the same role; the single setUpPP shows that the link is not set
    // up a second time.
    choose(s->startModeBar, 2);  // the segment already selected
    EXPECT_EQ(speedR()->calls, std::vector<std::string>{"setUpPP"});
    EXPECT_EQ(navigator()->top(), s) << "the speed meter's screen stays open to synchronise";

    // The last argument enables the button and the number is the progress as a fraction, so 0.5
    // below puts the bar at half its maximum.
    s->displaySync(QStringLiteral("Start Sender found. \nTap the 'Synchronize' button"), 0, true);
    ASSERT_TRUE(s->syncBtn->isEnabled());
    s->syncBtn->click();
    s->displaySync(QStringLiteral("Synchronizing ...."), 0.5, false);
    EXPECT_FALSE(s->syncBtn->isEnabled());
    EXPECT_EQ(s->syncProg->value(), s->syncProg->maximum() / 2);

    // Going back to the first segment tears the link down at once, although the record waits until
    // the screen is left.
    choose(s->startModeBar, 0);
    EXPECT_EQ(speedR()->calls, (std::vector<std::string>{"setUpPP", "startSync", "tearDownMultipeer"}));
    EXPECT_FALSE(defaults->contains(kSetSpeedRemoteKey)) << "nothing is stored before the screen is left";

    // Choosing the Start Sender stores the record and goes back at once.
    choose(s->startModeBar, 1);
    settle();
    EXPECT_EQ(navigator()->top(), speedR());
    ASSERT_TRUE(stored());
    EXPECT_EQ(stored()->mode, TimingMode::startSender);
}

TEST_F(SetupSpeedRTest, EachRoleSeesItsRows) {
    setupSpeedR* s = open();
    const struct {
        int mode;
        bool meterRows, syncRow;
    } cases[] = {{2, true, true}, {0, false, false}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.mode);
        // Rows are switched by the control's signal, so both roles are checked on one open screen
        // without storing anything.
        choose(s->startModeBar, c.mode);
        EXPECT_TRUE(s->isRowShown(kSetupRowAlways));
        EXPECT_EQ(s->isRowShown(kSetupRowMeter), c.meterRows);
        EXPECT_EQ(s->isRowShown(kSetupRowSync), c.syncRow);
    }
    // The last case hid these rows, so the meter role is chosen again before heights are compared.
    // The synchronising row is 40 higher than a meter row.
    choose(s->startModeBar, 2);
    EXPECT_EQ(s->heightForRow(kSetupRowSync), s->heightForRow(kSetupRowMeter) + 40);
    grab("setup_speed_r.png");
}

TEST_F(SetupSpeedRTest, InfoButtonsShowTheirHelp) {
    setupSpeedR* s = open();
    s->showInfo(1);
    // There is no help for 9, so nothing is presented and the total stays at the one alert of the
    // first call.
    s->showInfo(9);
    ASSERT_EQ(alerts.presented().size(), 1u);
    EXPECT_EQ(alerts.presented()[0].alert.title, "Mode");
}

}  // namespace
}  // namespace meters
