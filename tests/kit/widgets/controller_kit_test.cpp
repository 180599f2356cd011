/*
 * Checks the alerts, the translation sheet and the camera gate that are shown on a screen, with a
 * recording presenter in place of real alert windows and a local HTTP server in place of the
 * services. The fixture installs the presenter and an HTTP client for the whole program and
 * removes them afterwards. Tests that need service addresses put them in environment variables and
 * reload the settings before they use the kit. Some alerts and replies arrive only when the Qt
 * event loop runs, so the tests wait for them with processUntil.
 */
#include <QCoreApplication>
#include <QPushButton>
#include <cstdlib>
#include <gtest/gtest.h>
#include <memory>

#include "fakes/capture/fake_camera_access.h"
#include "kit/widgets/camera_gate.h"
#include "kit/widgets/controller_kit.h"
#include "kit/widgets/program_services.h"
#include "kit/widgets/qt_wait.h"
#include "kit/widgets/translation_sheet.h"
#include "platform/net/http_client.h"
#include "support/test_http_server.h"
#include "platform/settings/platform_settings.h"
#include "platform/ui/page_view.h"
#include "platform/ui/recording_alert_presenter.h"
#include "platform/ui/screen.h"

namespace kit {
namespace {

using nettest::Received;
using nettest::Reply;
using nettest::TestHttpServer;
using kittest::processUntil;

std::vector<QString> titles(const ui::Alert& alert) {
    std::vector<QString> out;
    for (const auto& a : alert.actions) out.push_back(a.title);
    return out;
}

class ControllerKitTest : public testing::Test {
protected:
    static void SetUpTestSuite() {
        // A proxy set in the environment could take the requests meant for the local test server.
        for (const char* name : {"http_proxy", "https_proxy", "HTTP_PROXY", "HTTPS_PROXY", "all_proxy", "ALL_PROXY"})
            unsetenv(name);
    }
    ControllerKitTest() {
        ui::setAlertPresenter(&alerts);
        // Only the HTTP client is supplied; the other services stay null or empty.
        setProgramServices({nullptr, &http, nullptr, {}});
    }
    // The destructor's body runs before the members are destroyed, so the program-wide pointers to
    // alerts and http are cleared while both objects still exist. The settings are reloaded last,
    // once the variables are gone, so the next test doesn't start with this one's addresses.
    ~ControllerKitTest() override {
        setProgramServices({});
        ui::setAlertPresenter(nullptr);
        for (const char* name : {"QUORVEX_TRANSLATION_URL", "QUORVEX_TRANSLATION_API_KEY", "QUORVEX_PRODUCT_SITE_URL"})
            unsetenv(name);
        settings::reloadPlatform();
    }
    // Overwrites the three variables on each call, so an address or key from an earlier call in
    // the same test can't remain. The reload has to follow, since it is what brings the new values
    // into the settings.
    void configure(const std::string& translationBase, const std::string& key, const std::string& site = "") {
        setenv("QUORVEX_TRANSLATION_URL", translationBase.c_str(), 1);
        setenv("QUORVEX_TRANSLATION_API_KEY", key.c_str(), 1);
        setenv("QUORVEX_PRODUCT_SITE_URL", site.c_str(), 1);
        settings::reloadPlatform();
    }

    // Members are destroyed in reverse order: the screen goes first, while the HTTP client and the
    // presenter still exist.
    ui::RecordingAlertPresenter alerts;
    net::HttpClient http;
    std::unique_ptr<ui::Screen> screen = std::make_unique<ui::Screen>();
};

TEST_F(ControllerKitTest, PlainAlertsCarryTheirActionsInOrder) {
    // The address and the key are there only so that the fourth alert offers Translate. Nothing
    // taps it, so no request is made.
    configure("http://127.0.0.1:9", "test-key");
    controllerKit kit(screen.get());
    kit.showAlert("Saved", std::nullopt);
    kit.showAlert("Saved", QString("In the log"));
    kit.displayAlert(false, "Head", "Message");
    kit.displayAlert(true, "Head", "Message");
    popAlert(screen.get(), "Camera access denied", QString("Go to Settings"));

    // The presenter keeps each alert in the order of presentation, also when none has been closed
    // in between.
    const auto& p = alerts.presented();
    ASSERT_EQ(p.size(), 5u);
    EXPECT_FALSE(p[0].alert.message.has_value());
    EXPECT_EQ(titles(p[0].alert), std::vector<QString>{"OK"});
    EXPECT_EQ(p[1].alert.message->text, "In the log");
    EXPECT_EQ(p[1].alert.message->style.paragraphSpacing, 6);
    EXPECT_EQ(titles(p[2].alert), std::vector<QString>{"Close"});
    EXPECT_EQ(titles(p[3].alert), (std::vector<QString>{"Close", "Translate"}));
    EXPECT_EQ(p[4].alert.message->style.colour, QColor(Qt::black));
    for (const auto& r : p) EXPECT_EQ(r.owner, screen.get());
}

TEST_F(ControllerKitTest, HelpAlertShowsBoldSpansAndTranslatesTheUnchangedText) {
    TestHttpServer server([](const Received&) {
        return Reply{.body = R"({"data":{"translations":[{"translatedText":"Stell die #Entfernung# ein"}]}})"};
    });
    configure(server.base(), "test-key");
    controllerKit kit(screen.get());
    kit.transAlert("Distance", "Set the #distance# first_\n#Live Speed# & more");

    const ui::Alert* help = alerts.showing();
    ASSERT_NE(help, nullptr);
    // The # pairs mark bold text and are removed, and the underscore is shown as a plus sign. The
    // bold spans count in this cleaned text: "distance" starts at 8, "Live Speed" at 24.
    EXPECT_EQ(help->message->text, "Set the distance first+\nLive Speed & more");
    ASSERT_EQ(help->message->bold.size(), 2u);
    EXPECT_EQ(help->message->text.mid(help->message->bold[0].start, help->message->bold[0].length), "distance");
    EXPECT_EQ(help->message->text.mid(help->message->bold[1].start, help->message->bold[1].length), "Live Speed");
    EXPECT_EQ(help->message->style.paragraphSpacing, 0);
    ASSERT_EQ(help->actions.size(), 2u);
    EXPECT_EQ(help->actions[0].style, ui::ActionStyle::cancel);

    // The tap closes the help alert, so the next alert to show is the one with the translation. If
    // the help alert stayed up, the wait below would end at once.
    ASSERT_TRUE(alerts.tap("Translate"));
    ASSERT_TRUE(processUntil([&] { return alerts.showing() != nullptr; }));
    const ui::Alert* translated = alerts.showing();
    EXPECT_EQ(translated->title, "Distance");
    // The reply's # marks stay in the text and make no bold spans; only the help text itself is
    // read for markup.
    EXPECT_EQ(translated->message->text, "Stell die #Entfernung# ein");
    EXPECT_TRUE(translated->message->bold.empty());
    EXPECT_EQ(titles(*translated), std::vector<QString>{"Close"});
    ASSERT_EQ(server.received().size(), 1u);
    // The request carries the text as it was passed in, with its # marks and underscore, not the
    // cleaned text that the alert shows.
    EXPECT_NE(server.received()[0].target.find("&q=Set%20the%20%23distance%23%20first_%0A%23Live%20Speed%23%20%26%20more"),
              std::string::npos);
}

TEST_F(ControllerKitTest, TranslateIsOfferedOnlyWhereATranslationCanCome) {
    struct Case {
        const char* name;
        std::string url, key, site;
        bool kitTranslates;    // displayAlert and transAlert: the translation service
        bool sheetTranslates;  // showTranslatableAlert: the product site's translate page
    };
    // Two separate sources: the kit's own alerts need both a service address and a key, while the
    // translatable alert needs only the product site. Neither one makes up for the other.
    const Case cases[] = {
        {"nothing configured", "", "", "", false, false},
        {"a service without its key", "http://127.0.0.1:9", "", "", false, false},
        {"a service and its key", "http://127.0.0.1:9", "test-key", "", true, false},
        {"the product site alone", "", "", "http://127.0.0.1:9", false, true},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(k.name);
        configure(k.url, k.key, k.site);
        // The presenter keeps the alerts of earlier cases, so each case looks at the three that
        // follow this count.
        const size_t before = alerts.presented().size();
        controllerKit kit(screen.get());
        kit.displayAlert(true, "Head", "Message");
        kit.transAlert("Help", "Set the #distance#");
        showTranslatableAlert(screen.get(), "Speed", "Too fast", true);
        // The first two alerts are presented during the call, the third one turn of the event loop
        // later, so the count reaches three only after waiting.
        ASSERT_TRUE(processUntil([&] { return alerts.presented().size() == before + 3; }));
        const auto& p = alerts.presented();
        const std::vector<QString> closeOnly{"Close"}, both{"Close", "Translate"};
        EXPECT_EQ(titles(p[before].alert), k.kitTranslates ? both : closeOnly);
        EXPECT_EQ(titles(p[before + 1].alert), k.kitTranslates ? both : closeOnly);
        EXPECT_EQ(titles(p[before + 2].alert), k.sheetTranslates ? both : closeOnly);
    }
}

TEST_F(ControllerKitTest, NoKeyMeansNoRequest) {
    TestHttpServer server([](const Received&) { return Reply{.body = "{}"}; });
    configure(server.base(), "");
    controllerKit kit(screen.get());
    kit.translate("Head", "Hello");
    // A condition that never holds keeps the event loop running up to the limit, which gives an
    // unwanted request or alert time to turn up before the checks.
    processUntil([] { return false; }, 100);
    EXPECT_TRUE(server.received().empty());
    EXPECT_TRUE(alerts.presented().empty());
}

TEST_F(ControllerKitTest, TranslatableAlertIsShownOneTurnLaterAndOpensTheTranslatePage) {
    TestHttpServer server([](const Received&) {
        return Reply{.body = "<html><body><p>Geschwindigkeit</p></body></html>", .contentType = "text/html"};
    });
    // The translation service is left unset, so the Translate action below can only come from the
    // product site.
    configure("", "", server.base());
    showTranslatableAlert(screen.get(), "Speed", "", true);
    EXPECT_TRUE(alerts.presented().empty()) << "deferred to the main queue";
    ASSERT_TRUE(processUntil([&] { return alerts.showing() != nullptr; }));
    EXPECT_FALSE(alerts.showing()->message.has_value()) << "an empty message shows the title alone";
    // Closed so that the next wait can't be satisfied by this alert.
    alerts.tap("Close");

    showTranslatableAlert(screen.get(), "Speed", "Line one\nFast & <slow>", true);
    ASSERT_TRUE(processUntil([&] { return alerts.showing() != nullptr; }));
    EXPECT_EQ(titles(*alerts.showing()), (std::vector<QString>{"Close", "Translate"}));
    ASSERT_TRUE(alerts.tap("Translate"));

    // The sheet is there as soon as the tap returns; only its page has to be waited for.
    auto* sheet = qobject_cast<TranslationSheet*>(screen->presentedSheet());
    ASSERT_NE(sheet, nullptr);
    ASSERT_NE(sheet->pageView(), nullptr);
    ASSERT_TRUE(processUntil([&] { return sheet->pageView()->toPlainText().contains("Geschwindigkeit"); }));
    ASSERT_EQ(server.received().size(), 1u);
    // The text is changed twice: "Fast & <slow>" becomes the HTML "Fast and &lt;slow&gt;", whose &
    // and ; are then percent-encoded as %26 and %3B.
    EXPECT_EQ(server.received()[0].target,
              "/guide/translate.php?info=%3Ch3%3ESpeed%3C%2Fh3%3ELine%20one%3Cbr%3EFast%20and%20%26lt%3Bslow%26gt%3B");
    EXPECT_EQ(sheet->closeButton()->text(), "CLOSE");
    EXPECT_EQ(sheet->closeButton()->geometry(), QRect(20, 20, 80, 30));

    sheet->closeButton()->click();
    EXPECT_EQ(screen->presentedSheet(), nullptr);
}

TEST_F(ControllerKitTest, TranslatableAlertForAScreenGoneBeforeItsTurnIsDropped) {
    showTranslatableAlert(screen.get(), "Speed", "Fast", true);
    // The screen is destroyed before the event loop has run, so the queued alert must notice that
    // its screen is gone instead of using a dead pointer.
    screen.reset();
    processUntil([] { return false; }, 50);
    EXPECT_TRUE(alerts.presented().empty());
}

TEST_F(ControllerKitTest, CameraGateShowsItsAlertsOnTheScreen) {
    capture::FakeCameraAccess auth(capture::Authorization::notDetermined);
    int setups = 0;
    // The comma expression counts the call and then returns false, so the setup runs but reports
    // failure.
    auto gate = makeCameraAccessKit(screen.get(), auth, [&] { return ++setups, false; });
    gate->accessCamera();
    // Access is granted here, so the alert that follows comes from the failed setup and not from a
    // refusal.
    auth.answer(true);
    ASSERT_TRUE(processUntil([&] { return alerts.showing() != nullptr; }));
    EXPECT_EQ(setups, 1);
    EXPECT_EQ(alerts.showing()->title, "Camera setup failed");
    EXPECT_EQ(alerts.showing()->message->style.colour, QColor(Qt::black));
    EXPECT_EQ(titles(*alerts.showing()), std::vector<QString>{"OK"});
}

}  // namespace
}  // namespace kit
