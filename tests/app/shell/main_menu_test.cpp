/*
 * Drives the main menu's start-up from outside: prepare records, settings and a local store
 * server, open the scene, then read which alerts came up, what was written and which addresses
 * were opened. Opening the scene does the launch work, so records and environment must be ready
 * before it, while the store's reply comes later and needs the event loop. The alert presenter and
 * program services are process-wide, so the fixture installs its own and takes them away again,
 * and a test that swaps them in a loop puts them back.
 */
#include <QAbstractButton>
#include <QCoreApplication>
#include <QFontMetricsF>
#include <QLabel>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <gtest/gtest.h>
#include <memory>

#include "app/shell/storyboard.h"
#include "app/shell/main_menu.h"
#include "kit/widgets/custom_widgets.h"
#include "kit/widgets/program_services.h"
#include "kit/widgets/qt_wait.h"
#include "platform/net/http_client.h"
#include "support/test_http_server.h"
#include "platform/services/desktop_services.h"
#include "platform/settings/platform_settings.h"
#include "platform/store/entry_log.h"
#include "platform/store/user_defaults.h"
#include "platform/core/xdg_dirs.h"
#include "platform/ui/main_window.h"
#include "platform/ui/navigator.h"
#include "platform/ui/recording_alert_presenter.h"
#include "platform/ui/scene_registry.h"
#include "support/test_env.h"

namespace app {
namespace {

using kittest::processUntil;
using nettest::Received;
using nettest::Reply;
using nettest::TestHttpServer;

constexpr double kNow = 1.8e9;

// Stands in for screens where it matters only that one is registered.
class Blank final : public ui::Screen {};

class MainMenuTest : public testing::Test {
protected:
    static void SetUpTestSuite() {
        for (const char* name : {"http_proxy", "https_proxy", "HTTP_PROXY", "HTTPS_PROXY", "all_proxy", "ALL_PROXY"})
            unsetenv(name);
    }
    // The presenter and services must be in place before a menu opens, since launching already
    // shows alerts and reads records. Besides the menu only guide and LiveSpeed get a screen,
    // which the test of enabled entries counts on.
    MainMenuTest() {
        ui::setAlertPresenter(&alerts);
        kit::setProgramServices({&defaults, &http, &opener, [] { return kNow; }});
        registerMainMenu(registry);
        registry.registerScene<Blank>("guide");
        registry.registerScene<Blank>("LiveSpeed");
    }
    // The body runs before the members are destroyed, so the globals stop pointing at them in
    // time. The settings are reloaded after the variables are unset, or the next test would start
    // with this one's store address.
    ~MainMenuTest() override {
        kit::setProgramServices({});
        ui::setAlertPresenter(nullptr);
        for (const char* name : {"QUORVEX_STORE_URL", "QUORVEX_STORE_ID", "QUORVEX_DEVICE_MODEL",
                                 "QUORVEX_TRANSLATION_URL", "QUORVEX_TRANSLATION_API_KEY"})
            unsetenv(name);
        settings::reloadPlatform();
    }
    // Setting the variables is not enough: the settings take them up on the reload. Call this
    // before launch().
    void configureStore(const std::string& base) {
        setenv("QUORVEX_STORE_URL", base.c_str(), 1);
        setenv("QUORVEX_STORE_ID", "1234567", 1);
        settings::reloadPlatform();
    }
    // Each call is a launch of its own and moves the run counter on. The result is nullptr if the
    // top screen is not a mainMenu.
    mainMenu* launch() {
        EXPECT_TRUE(navigator.setRootScene("mainMenu"));
        return qobject_cast<mainMenu*>(navigator.top());
    }
    std::vector<QString> shownTitles() const {
        std::vector<QString> out;
        for (const auto& r : alerts.presented()) out.push_back(r.alert.title);
        return out;
    }

    ui::RecordingAlertPresenter alerts;
    store::UserDefaults defaults{testenv::freshDir("menu") / "defaults.json"};
    net::HttpClient http;
    services::RecordingUrlOpener opener;
    ui::SceneRegistry registry = app::storyboard();
    // Last of the members, so it is made from a ready registry and destroyed before it.
    ui::Navigator navigator{registry};
};

TEST_F(MainMenuTest, FirstLaunchWelcomesAndWritesTheRecords) {
    setenv("QUORVEX_DEVICE_MODEL", "iPod4,1", 1);
    // With an address and a key for translation the welcome carries a Translate action. It is not
    // tapped, so nothing has to answer on that port.
    setenv("QUORVEX_TRANSLATION_URL", "http://127.0.0.1:9", 1);
    setenv("QUORVEX_TRANSLATION_API_KEY", "test-key", 1);
    settings::reloadPlatform();
    ui::MainWindow window(registry);
    window.resize(1000, 600);  // a phone-sized window: the phone rows apply
    ASSERT_TRUE(window.navigator()->setRootScene("mainMenu"));
    EXPECT_TRUE(window.navigator()->isNavigationBarHidden());

    EXPECT_EQ(shownTitles(), std::vector<QString>{"Welcome to Quorvex"});
    const ui::Alert* welcome = alerts.showing();
    ASSERT_EQ(welcome->actions.size(), 2u);
    EXPECT_EQ(welcome->actions[1].title, "Translate");
    EXPECT_TRUE(welcome->message->text.startsWith("Quorvex is an advanced speed measuring system"));
    // No product site, so the guide has no video: the welcome does not point at one.
    EXPECT_TRUE(welcome->message->text.endsWith("Take a look at the Guide for a quick overview and start testing!"))
        << welcome->message->text.toStdString();
    // There was no counter before, so the first launch stores 1. No store is configured, so no
    // check runs and lastCheck stays absent.
    EXPECT_EQ(defaults.integer("runno"), 1);
    EXPECT_EQ(defaults.integer("version"), 1220);
    EXPECT_FALSE(defaults.contains("lastCheck"));
    EXPECT_EQ(defaults.integer("oldDevice"), 1);
    EXPECT_EQ(defaults.integer("fovTested"), 0);
    EXPECT_FLOAT_EQ(defaults.floatValue("fovHD"), 0.85f);
}

// A records file found damaged is said first at start, with where its copy is; what could still be
// read counts (here the launch counter).
TEST_F(MainMenuTest, ADamagedRecordsFileIsSaidAtStart) {
    const std::filesystem::path file = testenv::freshDir("damagedmenu") / "defaults.json";
    // The text breaks off inside the version entry: runno is complete and can be kept, version is
    // lost.
    std::ofstream(file) << "{\n \"runno\": {\"int\": 4},\n \"version\": {\"int\": 12";
    store::UserDefaults damaged(file);
    kit::setProgramServices({&damaged, &http, &opener, [] { return kNow; }});
    ASSERT_NE(launch(), nullptr);
    ASSERT_FALSE(alerts.presented().empty());
    const ui::Alert& said = alerts.presented().front().alert;
    EXPECT_EQ(said.title, "Saved data damaged");
    ASSERT_TRUE(damaged.damage().copy);
    EXPECT_TRUE(said.message->text.contains(QString::fromStdString(damaged.damage().copy->string())));
    // The cut lost "version": the what's-new text follows, not the first launch's welcome.
    EXPECT_EQ(shownTitles(), (std::vector<QString>{"Saved data damaged", "New in Quorvex v. 12.2"}));
    // The salvaged 4 is counted on to 5; a counter that had been lost would stand at 1, as after a
    // first launch.
    EXPECT_EQ(damaged.integer("runno"), 5);
}

// A results log file that is not a log is said at start too, with where it is kept as it was: Live
// Speed's and Duroz I's alike.
TEST_F(MainMenuTest, ADamagedResultsLogIsSaidAtStart) {
    for (const char* key : {"liveLog", "speedlog"}) {
        SCOPED_TRACE(key);
        // A new directory for each key, so the log damaged in one pass cannot raise the alert
        // expected in the other.
        const std::filesystem::path dir = testenv::freshDir("damagedlogmenu");
        const std::filesystem::path file = dir / (std::string(key) + ".sqlite");
        std::ofstream(file) << "not a log at all, but long enough to look like a file header";
        store::UserDefaults records(dir / "defaults.json");
        // Records of an ordinary later run, so neither the welcome nor the what's-new text is due.
        records.set("runno", store::Value(4));
        records.set("version", store::Value(1220));
        kit::setProgramServices({&records, &http, &opener, [] { return kNow; }});
        // Alerts of earlier passes stay in the list, so this pass's first one is at index before.
        const size_t before = alerts.presented().size();
        ASSERT_NE(launch(), nullptr);
        ASSERT_GT(alerts.presented().size(), before);
        const ui::Alert& said = alerts.presented()[before].alert;
        EXPECT_EQ(said.title, "Saved data damaged");
        const auto copy = records.log(key).damage().copy;
        ASSERT_TRUE(copy);
        EXPECT_TRUE(said.message->text.contains(QString::fromStdString(copy->string())));
        EXPECT_TRUE(said.message->text.contains(QString::fromStdString(file.string())));
        // The local records end with this pass, so the services go back to the fixture's before
        // that happens.
        kit::setProgramServices({&defaults, &http, &opener, [] { return kNow; }});
    }
}

// Platform settings that cannot be used are said at start, each with why, not only in the debug log:
// a cut-short file (which would put the demo clip in place of the movie set as the camera) and an
// entry out of range.
TEST_F(MainMenuTest, IgnoredPlatformSettingsAreSaidAtStart) {
    const std::filesystem::path file = xdg::configDir() / "platform.json";
    std::filesystem::create_directories(file.parent_path());
    const struct {
        const char* text;
        const char* said;
    } cases[] = {
        {"{\"camera\": \"/videos/street.mp4\", \"peer_beacon_po", "is not valid JSON"},
        {"{\"peer_beacon_port\": 80}", "\"peer_beacon_port\""},
    };
    for (const auto& k : cases) {
        SCOPED_TRACE(k.text);
        // Truncating makes each case replace the whole file. The reload has to come between
        // writing and launching, or the launch would report on the previous text.
        std::ofstream(file, std::ios::trunc) << k.text;
        settings::reloadPlatform();
        const size_t before = alerts.presented().size();
        ASSERT_NE(launch(), nullptr);
        ASSERT_GT(alerts.presented().size(), before);
        const ui::Alert& said = alerts.presented()[before].alert;
        EXPECT_EQ(said.title, "Platform settings ignored");
        EXPECT_TRUE(said.message->text.contains(QString::fromStdString(file.string())));
        EXPECT_TRUE(said.message->text.contains(QString::fromUtf8(k.said))) << said.message->text.toStdString();
    }
    // The configuration directory is not this test's own, so a file left there would raise the
    // alert in later tests too.
    std::filesystem::remove(file);
}

// Counterpart of the first launch at 1000x600: fovTested becomes 1 and fovHD 1.17, where the phone
// rows gave 0 and 0.85. Model and window size both differ between the two tests, so they do not
// tell which of them decides.
TEST_F(MainMenuTest, APadSizedWindowGetsThePadRows) {
    setenv("QUORVEX_DEVICE_MODEL", "iPad6,3", 1);
    settings::reloadPlatform();
    ui::MainWindow window(registry);
    window.resize(1280, 800);
    ASSERT_TRUE(window.navigator()->setRootScene("mainMenu"));
    EXPECT_EQ(defaults.integer("fovTested"), 1);
    EXPECT_FLOAT_EQ(defaults.floatValue("fovHD"), 1.17f);
}

TEST_F(MainMenuTest, EntriesOfModesNotBuiltYetAreDisabled) {
    mainMenu* menu = launch();
    ASSERT_EQ(mainMenu::entries().size(), 7u);
    for (const auto& entry : mainMenu::entries()) {
        SCOPED_TRACE(entry.scene);
        auto* button = qobject_cast<QAbstractButton*>(menu->entryButton(entry.scene));
        ASSERT_NE(button, nullptr);
        // Being declared in the storyboard is not enough for an entry to be enabled; it needs a
        // registered screen, and the fixture gives one to these two.
        const bool built = std::string(entry.scene) == "guide" || std::string(entry.scene) == "LiveSpeed";
        EXPECT_EQ(button->isEnabled(), built);
        // Pointing at a disabled entry says why.
        EXPECT_EQ(button->toolTip().isEmpty(), built) << button->toolTip().toStdString();
        if (!built) {
            EXPECT_TRUE(button->toolTip().startsWith(button->text() + " is not part of this version"));
        }
    }
    qobject_cast<QAbstractButton*>(menu->entryButton("guide"))->click();
    // The push may finish only once events have run, so the depth is waited for.
    ASSERT_TRUE(processUntil([&] { return navigator.depth() == 2; }));
    EXPECT_EQ(navigator.top()->sceneName(), "guide");
}

// An entry can depend on more than its own screen: speedV stays disabled until analyzeSpeedV,
// where a recording goes next, is registered as well.
TEST_F(MainMenuTest, VideoNeedsItsAnalysisScreen) {
    registry.registerScene<Blank>("speedV");
    mainMenu* menu = launch();
    EXPECT_FALSE(menu->entryButton("speedV")->isEnabled()) << "recording without its analysis";
    registry.registerScene<Blank>("analyzeSpeedV");
    // Covering the menu and coming back to it gives it the occasion to look at the registry again;
    // the entry is expected to be up to date after that.
    navigator.push(new Blank);
    navigator.pop();
    ASSERT_TRUE(processUntil([&] { return navigator.depth() == 1; }));
    EXPECT_TRUE(menu->entryButton("speedV")->isEnabled());
}

TEST_F(MainMenuTest, ReviewPromptThenUpdatePromptOpenTheStorePages) {
    TestHttpServer server([](const Received&) { return Reply{.body = R"({"results":[{"version":"12.10"}]})"}; });
    configureStore(server.base());
    defaults.set("version", store::Value(1220));
    defaults.set("runno", store::Value(10));
    launch();
    // A launch that shows the review prompt moves the counter by two, from 10 to 12; without a
    // store the same run goes from 10 to 11.
    EXPECT_EQ(defaults.integer("runno"), 12);
    EXPECT_EQ(shownTitles(), std::vector<QString>{"Review Quorvex"});
    // The review prompt is there when launch() returns, while the update prompt has to wait for
    // the server's reply, so the order of the two is fixed.
    ASSERT_TRUE(processUntil([&] { return alerts.presented().size() == 2; }));
    EXPECT_EQ(shownTitles(), (std::vector<QString>{"Review Quorvex", "New version avalaible"}));
    ASSERT_TRUE(defaults.contains("lastCheck"));
    EXPECT_EQ(defaults.object("lastCheck")->get<store::Date>()->secondsSince1970, kNow);
    ASSERT_EQ(server.received().size(), 1u);
    EXPECT_EQ(server.received()[0].target, "/lookup?id=1234567");

    ASSERT_TRUE(alerts.tap("Review"));
    // Review leaves the same mark as Never; only Later keeps it at 0.
    EXPECT_EQ(defaults.integer("review"), 1);
    ASSERT_EQ(opener.opened.size(), 1u);
    EXPECT_EQ(opener.opened[0], server.base() +
                                    "/WebObjects/MZStore.woa/wa/viewContentsUserReviews?id=1234567&pageNumber=0"
                                    "&sortOrdering=2&type=Purple%20Software&mt=8");

    // With the review alert answered, the update prompt is the one showing.
    EXPECT_EQ(alerts.showing()->actions.size(), 2u);
    ASSERT_TRUE(alerts.tap("Update"));
    // The review page was open right after its tap; this one is given time to arrive through the
    // event loop.
    ASSERT_TRUE(processUntil([&] { return opener.opened.size() == 2; }));
    EXPECT_EQ(opener.opened[1], server.base() + "/app/lumidor/id1234567?mt=8");
}

TEST_F(MainMenuTest, LaterKeepsThePromptNeverStopsIt) {
    // An empty result list brings no update prompt, so the review prompt is the only alert to
    // answer.
    TestHttpServer server([](const Received&) { return Reply{.body = R"({"results":[]})"}; });
    configureStore(server.base());
    defaults.set("version", store::Value(1220));
    // The order matters: Never leaves review at 1 in the shared records, and the pass for Later
    // expects to find 0.
    for (const char* choice : {"Later", "Never"}) {
        SCOPED_TRACE(choice);
        // The review prompt is due at both 25 and 40. Each pass launches in a navigator of its
        // own.
        defaults.set("runno", store::Value(choice == std::string("Later") ? 25 : 40));
        ui::Navigator nav(registry);
        nav.setRootScene("mainMenu");
        ASSERT_NE(alerts.showing(), nullptr);
        EXPECT_EQ(alerts.showing()->title, "Review Quorvex");
        alerts.tap(choice);
        EXPECT_EQ(defaults.integer("review"), choice == std::string("Never") ? 1 : 0);
    }
    EXPECT_TRUE(opener.opened.empty());
}

TEST_F(MainMenuTest, WithoutAStoreNoReviewOrUpdatePromptButTheCounterRuns) {
    defaults.set("version", store::Value(1220));
    // Runs 10 and 25 bring the review prompt when a store is configured; here they must pass in
    // silence.
    for (const int64_t runno : {10, 11, 24, 25}) {
        SCOPED_TRACE(runno);
        defaults.set("runno", store::Value(runno));
        ui::Navigator nav(registry);
        nav.setRootScene("mainMenu");
        auto* menu = qobject_cast<mainMenu*>(nav.top());
        ASSERT_NE(menu, nullptr);
        // Called directly as well, so the silence does not rest on the launch alone.
        menu->showVersionalert();
        EXPECT_TRUE(alerts.presented().empty()) << alerts.presented().front().alert.title.toStdString();
        EXPECT_EQ(defaults.integer("runno"), runno + 1);
        EXPECT_EQ(defaults.integer("review"), 0);
    }
}

TEST_F(MainMenuTest, AtDesktopSizesTheLabelsAreCentredAndTheTitleGoesWithThem) {
    defaults.set("version", store::Value(1220));
    defaults.set("runno", store::Value(3));
    struct Case {
        const char* name;
        QSize size;
    };
    const Case cases[] = {{"1280x800", {1280, 800}}, {"1920x1080", {1920, 1080}}, {"528x538", {528, 538}}};
    for (const Case& k : cases) {
        SCOPED_TRACE(k.name);
        ui::MainWindow window(registry);
        window.resize(k.size);
        window.show();
        ASSERT_TRUE(window.navigator()->setRootScene("mainMenu"));
        // Sizes and fonts are read from the laid-out widgets, so pending layout events have to run
        // first.
        QCoreApplication::processEvents();
        auto* menu = qobject_cast<mainMenu*>(window.navigator()->top());
        ASSERT_NE(menu, nullptr);
        double entrySize = 0;
        for (const auto& entry : mainMenu::entries()) {
            auto* button = static_cast<kit::menuButton*>(menu->entryButton(entry.scene));
            EXPECT_NEAR(button->titleRect().center().x(), button->rect().center().x(), 1.0) << entry.title;
            // Overwritten for each entry, so the title is compared with the last entry's size.
            entrySize = button->titleFont().pointSizeF();
            // The label fits its button.
            EXPECT_LE(QFontMetricsF(button->titleFont()).horizontalAdvance(button->text()), button->width()) << entry.title;
            EXPECT_LE(QFontMetricsF(button->titleFont()).height(), button->height()) << entry.title;
        }
        const QFont title = menu->titleLabel()->font();
        EXPECT_GT(title.pointSizeF(), entrySize) << "the title is smaller than the entries";
        // With entries at 20 points, for example, the title has to be above 20 and at most 40.
        EXPECT_LE(title.pointSizeF(), 2 * entrySize) << "the title dwarfs the entries";
        // The text height is fractional and the label's a whole number, so one pixel is allowed
        // for rounding.
        EXPECT_LE(QFontMetricsF(title).height(), menu->titleLabel()->height() + 1) << "the title is cut";
        // Pictures for looking at by eye, taken only when the variable names a directory; the
        // checks do not depend on them.
        if (const char* dir = std::getenv("SCREENSHOT_DIR"); dir != nullptr && *dir != '\0')
            window.grab().save(QString::fromUtf8(dir) + "/main_menu_" + k.name + ".png");
    }
}

TEST_F(MainMenuTest, UpdateFromAnOlderBuildShowsWhatsNewWithoutLookup) {
    // Version 99 would bring an update prompt if a lookup were made, so a stray one would not pass
    // unseen.
    TestHttpServer server([](const Received&) { return Reply{.body = R"({"results":[{"version":"99"}]})"}; });
    configureStore(server.base());
    defaults.set("version", store::Value(1200));
    defaults.set("runno", store::Value(5));
    launch();
    EXPECT_EQ(shownTitles(), std::vector<QString>{"New in Quorvex v. 12.2"});
    // The condition never holds, so the event loop runs until the limit of 50 is used up. That
    // gives a stray request time to reach the server; without it the empty list below would prove
    // little.
    processUntil([] { return false; }, 50);
    EXPECT_TRUE(server.received().empty());
}

}  // namespace
}  // namespace app
