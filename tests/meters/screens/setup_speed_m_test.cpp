// Duroz I's settings screen: what it shows and stores, what it asks of the Duroz I screen at once,
// and the log's mail and deletion.
#include <QCheckBox>
#include <QLabel>
#include <QLineEdit>
#include <QSlider>
#include <fstream>
#include <sstream>

#include "kit/dist_dict.h"
#include "kit/setup_export.h"
#include "meters/screens/setup_speed_m.h"
#include "meters/speed_log.h"
#include "platform/store/entry_log.h"
#include "meters/speed_m_set.h"
#include "platform/store/app_paths.h"
#include "platform/text/locale.h"
#include "platform/ui/controls/segmented_control.h"
#include "speed_m_fixture.h"

namespace meters {
namespace {

// The fixture hands itself to the settings screen as the meter, so what the screen asks of the
// meter lands in calls, in order. Stored records are read back from defaults after closeSetup.
class SetupSpeedMTest : public meterstest::SpeedMScreenTest {
protected:
    setupSpeedM* open() {
        auto* screen = dynamic_cast<setupSpeedM*>(
            root()->performTransition("showSetupM", SetupSpeedMHandover{false, this}));
        settle();
        return screen;
    }
    // setText alone does not send editingFinished, so the signal is sent by hand to run what the
    // screen does when the user leaves the field.
    static void type(QLineEdit* field, const QString& text) {
        field->setText(text);
        emit field->editingFinished();
    }
    // Gives the left and right values and the unit in a fixed order, or an empty vector when there
    // is no record, which matches none of the expected triples.
    std::vector<float> storedDistances() const {
        const auto dict = defaults->dictionary(kit::kDistDictKey);
        if (!dict) return {};
        std::vector<float> out;
        for (const char* key : {"distance", "distanceR", "unit"}) {
            const store::Value& v = dict->at(key);
            // The type is checked on its own because the result of toFloat would not show whether
            // a number or a text was stored.
            EXPECT_TRUE(v.is<float>()) << key << " is stored as a number";
            out.push_back(v.toFloat());
        }
        return out;
    }
};

TEST_F(SetupSpeedMTest, FreshInstallShowsTheDefaultsAndStoresAllThreeRecords) {
    setupSpeedM* s = open();
    ASSERT_NE(s, nullptr);
    EXPECT_EQ(s->speedBar->selectedSegmentIndex(), 0);
    EXPECT_EQ(s->fpsBar->selectedSegmentIndex(), 1);
    EXPECT_EQ(s->sensLabel->text(), "0.80");
    EXPECT_EQ(s->snapSpeedField->text(), "0");
    EXPECT_EQ(s->snapSpeedLabel->text(), "Only above speed (m/s)");
    EXPECT_FALSE(s->remoteCamBtn->isChecked());
    grab("setup_speed_m.png");
    s->speedBar->setSelectedSegmentIndex(1);
    emit s->speedBar->valueChanged(1);
    EXPECT_EQ(s->snapSpeedLabel->text(), "Only above (km/h)");

    s->closeSetup();
    settle();
    // Closing tells the meter once; changing the speed unit before that told it nothing.
    EXPECT_EQ(calls, std::vector<std::string>{"fromSetUp"});
    EXPECT_EQ(top<ui::Screen>(), root());
    // A default SpeedMSet with only the changed field set is expected, so a fresh screen has to
    // store the defaults for all the rest.
    SpeedMSet expected;
    expected.speedIndex = 1;
    EXPECT_EQ(readSpeedMSet(defaults->object(kSetupSpeedMKey)), expected);
    // No distances, and the unit as a factor: 1 for the first segment, 0.305 for the second.
    EXPECT_EQ(storedDistances(), (std::vector<float>{0, 0, 1}));
    EXPECT_EQ(kit::readSetupExport(defaults->object(kit::kSetupExportKey)), kit::SetupExport{});
}

TEST_F(SetupSpeedMTest, OpeningAndClosingChangesNothingStored) {
    // Values the controls would round or retype: a slider value between its steps, the remote
    // switch as the meter writes it back, a distance with two decimals, an odd export format.
    const store::Dictionary settings{{"direction", 2},         {"speedIndex", 4},    {"autoReset", true},
                                     {"voice", true},          {"voiceSpeed", 0.61237f}, {"saveSnap", false},
                                     {"snapSpeed", "12,5 km"}, {"sensitivity", 0.8123f}, {"fps", 0},
                                     {"remoteCam", "0"},       {"slow", true}};
    const store::Dictionary distances{{"distance", 12.34f}, {"distanceR", 13.26f}, {"unit", 0.305f}};
    const store::Dictionary format{{"decimal", 1}, {"separator", 2}, {"enclosure", 1}, {"extension", 1}};
    // The records are written again before each pass, so the second locale starts from the same
    // values even if the first pass had altered them.
    for (const bool comma : {false, true}) {
        SCOPED_TRACE(comma);
        text::setCurrentLocale(comma ? "de_DE" : "en_US");
        defaults->set(kSetupSpeedMKey, store::Value(settings));
        defaults->set(kit::kDistDictKey, store::Value(distances));
        defaults->set(kit::kSetupExportKey, store::Value(format));
        setupSpeedM* s = open();
        ASSERT_NE(s, nullptr);
        // One decimal is shown and the locale chooses the mark, while ; keeps the two distances
        // apart. If closing stored the text of the field, 12.34 would turn into 12.3 and 13.26
        // into 13.3.
        EXPECT_EQ(s->distField->text(), comma ? "12,3;13,3" : "12.3;13.3");
        EXPECT_EQ(s->unitBar->selectedSegmentIndex(), 1);
        EXPECT_TRUE(s->slowBtn->isChecked());
        s->closeSetup();
        settle();
        EXPECT_EQ(defaults->object(kSetupSpeedMKey), store::Value(settings));
        EXPECT_EQ(defaults->object(kit::kDistDictKey), store::Value(distances));
        EXPECT_EQ(defaults->object(kit::kSetupExportKey), store::Value(format));
    }
}

// A single distance leaves the second at 0, and a colon is rewritten as ; when editing ends. Typed
// numbers are not converted: with the second unit 11.5 and 13.2 are stored as they are, beside the
// factor 0.305. A text that is no distance, or a negative one, stays visible but is stored as 0.
TEST_F(SetupSpeedMTest, TypedDistancesAreStoredAsNumbers) {
    struct Case {
        const char* typed;
        int unit;
        const char* shown;  // after editing ends
        std::vector<float> stored;
    } cases[] = {
        {"12,5", 0, "12,5", {12.5f, 0, 1}},
        {"11.5;13.2", 1, "11.5;13.2", {11.5f, 13.2f, 0.305f}},
        {"11.5:13.2", 0, "11.5;13.2", {11.5f, 13.2f, 1}},
        {"far", 0, "far", {0, 0, 1}},
        {"-3", 0, "-3", {0, 0, 1}},
    };
    // The cases share one store, so far also shows that a bad entry replaces the 11.5 and 13.2 of
    // the case before with zeros instead of keeping them.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.typed);
        setupSpeedM* s = open();
        ASSERT_NE(s, nullptr);
        type(s->distField, c.typed);
        EXPECT_EQ(s->distField->text(), c.shown);
        s->unitBar->setSelectedSegmentIndex(c.unit);
        s->closeSetup();
        settle();
        EXPECT_EQ(storedDistances(), c.stored);
    }
}

TEST_F(SetupSpeedMTest, FeetAndInchesAreRefusedAndAThresholdSwitchesSnapshotsOn) {
    setupSpeedM* s = open();
    ASSERT_NE(s, nullptr);
    // Feet and inches are caught when editing ends: the alert comes up and the field returns to 0,
    // unlike other bad texts, which stay as typed.
    type(s->distField, "12'5\"");
    ASSERT_NE(alerts.showing(), nullptr);
    EXPECT_EQ(alerts.showing()->title, "Use decimals");
    EXPECT_EQ(s->distField->text(), "0");
    alerts.tap("OK");

    // With access still undecided, a photo check would show up as a request, which is what the
    // count at the end looks for.
    photos.granted = services::PhotoAccess::notDetermined;
    // A threshold of 0 leaves the switch off; 40,5, with a decimal comma, turns it on.
    type(s->snapSpeedField, "0");
    EXPECT_FALSE(s->snapBtn->isChecked());
    type(s->snapSpeedField, "40,5");
    EXPECT_TRUE(s->snapBtn->isChecked());
    EXPECT_EQ(photos.requests, 0) << "the switch is set, its photo check does not run";
}

TEST_F(SetupSpeedMTest, SnapshotSwitchAsksForTheAlbum) {
    setupSpeedM* s = open();
    ASSERT_NE(s, nullptr);
    // granted is the state before asking, and answer is what the request will return.
    photos.granted = services::PhotoAccess::notDetermined;
    photos.answer = services::PhotoAccess::denied;
    // A real click runs the switch's photo check, which setting it through the threshold does not.
    s->snapBtn->click();
    settle();
    EXPECT_EQ(photos.requests, 1);
    ASSERT_NE(alerts.showing(), nullptr);
    EXPECT_EQ(alerts.showing()->title, "Access to Photos denied");
    EXPECT_TRUE(s->snapBtn->isChecked()) << "the switch stays on";
    alerts.tap("OK");

    s->snapBtn->click();  // off: nothing
    photos.granted = services::PhotoAccess::authorized;
    // The click before turned the switch off, so this one turns it on again, now with access. The
    // single album in the list shows that the denied attempt created none.
    s->snapBtn->click();
    settle();
    EXPECT_EQ(photos.albums, std::vector<std::string>{"Quorvex"});
}

TEST_F(SetupSpeedMTest, SwitchesActOnTheMeterAtOnce) {
    setupSpeedM* s = open();
    ASSERT_NE(s, nullptr);
    // Each switch is clicked on and then off: the link is opened and torn down, and the slow rate
    // is set and then put back to 30. All four calls arrive while the screen is still open, with
    // no closing call among them.
    s->remoteCamBtn->click();
    s->remoteCamBtn->click();
    s->slowBtn->click();
    s->slowBtn->click();
    EXPECT_EQ(calls, (std::vector<std::string>{"connectCam", "tearDownMultipeer", "setFPS slow", "setFPS 30"}));
    s->setConnectionText("Connected: RemoteCam");
    EXPECT_EQ(s->connectionLabel->text(), "Connected: RemoteCam");
    // The slider counts in thousandths, so 700 is spoken at a rate of 0.7. Moving it by code does
    // not send sliderReleased, and the sample is spoken once, after the release.
    s->voiceSpeedSlider->setValue(700);
    emit s->voiceSpeedSlider->sliderReleased();
    ASSERT_EQ(speaker.spoken.size(), 1u);
    EXPECT_EQ(speaker.spoken[0].text, "52.5");
    EXPECT_FLOAT_EQ(speaker.spoken[0].rate, 0.7f);
}

TEST_F(SetupSpeedMTest, MailsTheLogAsAFileInUtf8) {
    // One line without an image and one with a name outside ASCII, so that both the row length and
    // the encoding are tested.
    for (const char* line : {"Dec 18, 2026;10:00:00 AM;12.5;km/h;10.0;Right;0.2",
                             "Dec 18, 2026;10:05:00 AM;13.5;km/h;10.0;Left;0.2;Ö.jpg"})
        speedLog(*defaults).append(store::Value(line));
    setupSpeedM* s = open();
    ASSERT_NE(s, nullptr);
    s->sendMail();
    ASSERT_EQ(mail.drafts.size(), 1u);
    const services::MailDraft& d = mail.drafts[0];
    EXPECT_EQ(d.subject, "From Quorvex");
    // The default format separates by commas, so the comma inside the date is dropped: Dec 18,
    // 2026 becomes Dec 18 2026 and stays one column. Rows are joined by line ends, with none after
    // the last.
    const std::string text = "Date,Hour,Speed,Unit,Distance,Direction,Error,Image\n"
                             "Dec 18 2026,10:00:00 AM,12.5,km/h,10.0,Right,0.2\n"
                             "Dec 18 2026,10:05:00 AM,13.5,km/h,10.0,Left,0.2,Ö.jpg";
    EXPECT_EQ(d.body, "Speed measurements from Quorvex \n\n" + text);
    EXPECT_EQ(d.attachment.parent_path(), *store::AppPaths::temporaryDir());
    EXPECT_EQ(d.attachment.filename().string().find('/'), std::string::npos);
    EXPECT_EQ(d.attachment.extension(), ".csv");
    std::ifstream in(d.attachment, std::ios::binary);
    std::stringstream bytes;
    bytes << in.rdbuf();
    EXPECT_EQ(bytes.str(), text) << "the attachment is the text in UTF-8";

    mail.available = false;
    s->sendMail();
    ASSERT_NE(alerts.showing(), nullptr);
    EXPECT_EQ(alerts.showing()->title, "Can not send mail");
    ASSERT_TRUE(alerts.showing()->message);
    // A result of 0 means that the message begins with this text.
    EXPECT_EQ(alerts.showing()->message->text.toStdString().rfind("No mail program takes mailto links.\n", 0), 0u)
        << "the mail service's reason first";
    // The failed attempt adds no draft, so the count is still that of the first mail.
    EXPECT_EQ(mail.drafts.size(), 1u);
}

TEST_F(SetupSpeedMTest, ClearingTheLogAsksFirst) {
    // Only the number of entries is checked, so a short line will do.
    speedLog(*defaults).append(store::Value("a;b;1;m/s"));
    setupSpeedM* s = open();
    ASSERT_NE(s, nullptr);
    s->clearLog();
    ASSERT_NE(alerts.showing(), nullptr);
    EXPECT_EQ(alerts.showing()->title, "Delete Log");
    // Cancel has to leave the entry in place; the log is emptied only by the second request,
    // answered with OK.
    alerts.tap("Cancel");
    EXPECT_EQ(loadSpeedLog(*defaults)->size(), 1u);
    s->clearLog();
    alerts.tap("OK");
    EXPECT_TRUE(loadSpeedLog(*defaults)->empty());
}

}  // namespace
}  // namespace meters
