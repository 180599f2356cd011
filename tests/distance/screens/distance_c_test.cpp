// The clinometer screen fed by hand: the shown distance, SAVE / UNLOCK, the typed eye height,
// and the calibration panel.
#include <QLabel>
#include <QLineEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QTest>
#include <cmath>
#include <numbers>

#include "distance/screens/calibrate_c.h"
#include "distance/screens/camera_preview.h"
#include "distance/screens/distance_c.h"
#include "kit/dist_dict.h"
#include "platform/services/simulated_motion.h"
#include "platform/ui/controls/segmented_control.h"
#include "support/test_env.h"
#include "tool_fixture.h"

namespace distance {
namespace {

using distancetest::ToolTest;
using services::SimulatedMotion;

double tanDeg(double d) { return std::tan(d * std::numbers::pi / 180); }

class ClinometerScreen : public ToolTest {
protected:
    distanceC* openClinometer() {
        auto* c = open<distanceC>("distanceC");
        // A gtest ASSERT cannot be used in a function that returns a value, so a failed open is
        // recorded here and the null pointer still goes back to the test.
        EXPECT_NE(c, nullptr);
        return c;
    }
};

TEST_F(ClinometerScreen, ShowsTheDistanceOfEachSampleAndSavesItOnce) {
    distanceC* c = openClinometer();
    ASSERT_TRUE(processUntil([&] { return !c->cameraView->picture().isNull(); })) << "the camera picture shows";
    EXPECT_FALSE(c->saveBut->isEnabled()) << "nothing to save before the first sample";
    EXPECT_EQ(c->distLabel->text(), "-");

    // Samples are handed straight to the screen, so each check of the label follows one known tilt
    // and does not depend on a sensor's timing.
    c->handleMotion(SimulatedMotion::gravityAt(10));
    // The eye height of 1.78 less 0.12 leaves 1.66, and at 10 degrees that gives 9.41 m.
    const double expected = 1.66 / tanDeg(10);
    EXPECT_EQ(c->distLabel->text().toStdString(), distanceText(float(expected), 0));
    ASSERT_TRUE(c->saveBut->isEnabled());
    grab("distance_c.png");

    c->saveBut->click();
    EXPECT_EQ(c->saveBut->text(), "UNLOCK");
    EXPECT_NEAR(liveMetres(), expected, 1e-4) << "Live Speed measures at the saved distance";
    EXPECT_FALSE(defaults->boolean("distUnit"));

    // Locked: the label keeps the saved value while samples go on; UNLOCK writes nothing.
    c->handleMotion(SimulatedMotion::gravityAt(30));
    EXPECT_EQ(c->distLabel->text().toStdString(), distanceText(float(expected), 0));
    c->saveBut->click();
    EXPECT_EQ(c->saveBut->text(), "SAVE");
    EXPECT_NEAR(liveMetres(), expected, 1e-4);
    // Unlocking shows the distance of the last sample that came in while locked, 1.66 / tan 30 =
    // 2.88 m, without waiting for a new one.
    EXPECT_EQ(c->distLabel->text().toStdString(), distanceText(float(1.66 / tanDeg(30)), 0));
}

TEST_F(ClinometerScreen, HeldLevelShowsADashAndSavesNothing) {
    distanceC* c = openClinometer();
    c->handleMotion(SimulatedMotion::gravityAt(20));
    // Saving and unlocking leaves a stored distance that can be compared later, with the button
    // back at SAVE.
    c->saveBut->click();
    c->saveBut->click();  // unlocked again
    const double saved = liveMetres();
    c->handleMotion(SimulatedMotion::gravityAt(0));
    EXPECT_EQ(c->distLabel->text(), "-");
    EXPECT_FALSE(c->saveBut->isEnabled());
    // A click on a disabled button does nothing in Qt, so the save is called directly to show that
    // it refuses by itself when there is no distance.
    c->sparaDist();
    EXPECT_EQ(c->saveBut->text(), "SAVE");
    EXPECT_DOUBLE_EQ(liveMetres(), saved);
}

TEST_F(ClinometerScreen, AFeetEyeHeightSwitchesTheUnitAndIsKept) {
    distanceC* c = openClinometer();
    c->inHeight->setText("5'11\"");
    // Setting the text from code does not finish an edit the way Return does, so the handler is
    // called by hand.
    c->textFieldShouldReturn();
    EXPECT_EQ(c->unitBar->selectedSegmentIndex(), 1);
    // The height is stored in the unit it was typed in, 5.917 ft, and is not converted to metres.
    EXPECT_FLOAT_EQ(defaults->floatValue("hojd"), 5 + 11 / 12.0f);
    c->handleMotion(SimulatedMotion::gravityAt(45));
    c->saveBut->click();
    const auto record = defaults->dictionary(kit::kDistDictKey);
    ASSERT_TRUE(record);
    EXPECT_EQ(*record->at("unit").get<float>(), 0.305f);
    // At 45 degrees the distance equals the height above the edge: 5.917 - 0.394 = 5.523 ft.
    EXPECT_NEAR(*record->at("distance").get<float>(), 5 + 11 / 12.0 - 0.12 * 3.2808399, 1e-4);
    EXPECT_TRUE(defaults->boolean("distUnit"));

    c->backAction();
    settle();
    // The reopened screen has only the stored values to go by, so this checks both the height and
    // the unit that were kept.
    distanceC* again = openClinometer();
    EXPECT_EQ(again->inHeight->text(), "5'11\"") << "reopens as typed";
    EXPECT_EQ(again->unitBar->selectedSegmentIndex(), 1);
}

// An eye height typed and left by Tab counts at once, without a new sample and without Return.
TEST_F(ClinometerScreen, ATypedEyeHeightCountsWhenTheFieldIsLeft) {
    distanceC* c = openClinometer();
    c->handleMotion(SimulatedMotion::gravityAt(10));
    // Focus changes reach a field only in an active window, and without them leaving by Tab would
    // not commit the text.
    window->activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(window.get()));
    c->inHeight->setFocus();
    // Selecting everything makes the typed characters replace the old height instead of being
    // added to it.
    c->inHeight->selectAll();
    QTest::keyClicks(c->inHeight, "1.62");
    QTest::keyClick(c->inHeight, Qt::Key_Tab);
    // The same sample is used again with the new height: 1.5 / tan 10 = 8.51 m instead of 9.41.
    const double expected = (1.62 - 0.12) / tanDeg(10);
    EXPECT_EQ(c->distLabel->text().toStdString(), distanceText(float(expected), 0)) << "shown at once";
    EXPECT_FLOAT_EQ(defaults->floatValue("hojd"), 1.62f);
    c->saveBut->click();
    EXPECT_NEAR(liveMetres(), expected, 1e-4);

    // Unlocked and typed again, SAVE pressed with the edit still in the field saves that height.
    c->saveBut->click();
    c->inHeight->setFocus();
    c->inHeight->selectAll();
    QTest::keyClicks(c->inHeight, "1.9");
    // Calling click() does not move the focus, so the field has not been left and nothing has
    // committed the 1.9 yet. SAVE has to take the edit itself before it stores, or the distance
    // for 1.62 would be saved.
    c->saveBut->click();
    EXPECT_EQ(c->saveBut->text(), "UNLOCK");
    EXPECT_NEAR(liveMetres(), (1.9 - 0.12) / tanDeg(10), 1e-4);
}

// The clinometer asks for one height, the user's eye height, wherever it asks: the field, the
// first hint and the guide; the distance is measured from 0.12 m below it, as the guide says.
TEST_F(ClinometerScreen, TheHeightAskedForIsTheEyeHeightEverywhere) {
    // With this flag false, opening the screen presents the first hint, which is the one new alert
    // counted below.
    defaults->set("firstClino", store::Value(false));
    const size_t said = alerts.presented().size();
    distanceC* c = openClinometer();
    ASSERT_EQ(alerts.presented().size(), said + 1);
    const std::string hint = alerts.presented().back().alert.message->text.toStdString();
    const std::string guide = testenv::readFile(std::filesystem::path(QUORVEX_SOURCE_DIR) / "resources" / "guides" /
                                                "distanceInfo.html");
    // The guide covers more than one tool, so the text is cut to the part between these two
    // anchors. Wording about another tool then neither passes nor fails the test.
    const size_t from = guide.find("name=\"clino\""), to = guide.find("name=\"stadia\"");
    // If the first anchor is missing, find gives npos, the largest value, and the test stops here
    // before substr would throw.
    ASSERT_LT(from, to);
    const std::string clinometer = guide.substr(from, to - from);
    EXPECT_NE(c->inHeight->toolTip().toStdString().find("eye height"), std::string::npos);
    for (const std::string& text : {hint, clinometer}) {
        EXPECT_NE(text.find("eye height"), std::string::npos) << text;
        for (const char* other : {"own height", "height of the camera", "your height"})
            EXPECT_EQ(text.find(other), std::string::npos) << other << " in " << text;
    }
    // The guide is read as raw HTML, so the space has to be matched as its entity.
    EXPECT_NE(clinometer.find("12&nbsp;cm below your eyes"), std::string::npos);
}

TEST_F(ClinometerScreen, CalibrationStepsAndAClosedPanel) {
    distanceC* c = openClinometer();
    c->showCalibration();
    settle();
    auto* panel = top<calibrateC>();
    ASSERT_NE(panel, nullptr);
    grab("calibrate_c.png");
    panel->calibrationBtn->click();
    EXPECT_FALSE(panel->calibrationBtn->isEnabled());
    for (int i = 0; i < 25; ++i) c->handleMotion({0.02f, -0.01f, -1.03f});
    // Half of the 50 samples give 500, so the bar moves by 20 a sample and is full at 1000.
    EXPECT_EQ(panel->calProgress->value(), 500);
    for (int i = 0; i < 25; ++i) c->handleMotion({0.02f, -0.01f, -1.03f});
    EXPECT_TRUE(panel->calibrationBtn->isEnabled());
    EXPECT_EQ(panel->calibrationText->text(), "Turn the device 180° and click again");
    EXPECT_FALSE(defaults->contains("x_acc"));

    // Closed in the middle of step 2: the step still finishes and is stored, the panel untouched.
    panel->calibrationBtn->click();
    for (int i = 0; i < 10; ++i) c->handleMotion({0.04f, 0.01f, -0.99f});
    // Ten samples of step 2 are in when the panel closes. The 40 that follow complete the 50,
    // which works only if the clinometer screen, not the panel, owns the calibration.
    panel->hideCalibration();
    settle();
    for (int i = 0; i < 40; ++i) c->handleMotion({0.04f, 0.01f, -0.99f});
    // The stored offsets come from both steps: for x, (-0.02 - 0.04) / 2 = -0.03.
    EXPECT_NEAR(defaults->floatValue("x_acc"), -0.03, 1e-6);
    EXPECT_NEAR(defaults->floatValue("z_acc"), -0.005, 1e-6);
    EXPECT_EQ(navigator()->top(), c);
}

}  // namespace
}  // namespace distance
