/*
 * Drives the real help screens through a navigator, from the menu by way of the guide list to the
 * web page, and checks what is shown, opened and loaded. The fixture replaces the outside world
 * with recorders for alerts and opened addresses, a defaults file of its own and, for
 * translations, a local HTTP server. Screens change through the event loop, so a test triggers an
 * action, waits with processUntil for the expected state and only then checks. Settings come from
 * environment variables, which configure() sets before the screen under test is opened.
 */
#include <QAbstractButton>
#include <QApplication>
#include <QKeyEvent>
#include <QLabel>
#include <QPushButton>
#include <QTextDocument>
#include <cstdlib>
#include <gtest/gtest.h>

#include "app/shell/storyboard.h"
#include "help/guide_menu.h"
#include "help/screens/guide.h"
#include "help/screens/guide_list.h"
#include "help/screens/register_scenes.h"
#include "help/screens/web_view.h"
#include "kit/widgets/program_services.h"
#include "kit/widgets/qt_wait.h"
#include "platform/net/http_client.h"
#include "platform/services/desktop_services.h"
#include "platform/settings/platform_settings.h"
#include "platform/store/user_defaults.h"
#include "platform/ui/navigator.h"
#include "platform/ui/page_view.h"
#include "platform/ui/recording_alert_presenter.h"
#include "platform/ui/scene_registry.h"
#include "support/test_env.h"
#include "support/test_http_server.h"

namespace help {
namespace {

using kittest::processUntil;
using nettest::Received;
using nettest::Reply;
using nettest::TestHttpServer;

// An empty screen, used as the root of the stack and to cover another screen for a while.
class Blank final : public ui::Screen {};

class HelpScreensTest : public testing::Test {
protected:
    // The translation server runs on this machine; a proxy named in the environment could divert
    // the requests. This runs once, before the first fixture and its HTTP client are built.
    static void SetUpTestSuite() {
        for (const char* name : {"http_proxy", "https_proxy", "HTTP_PROXY", "HTTPS_PROXY", "all_proxy", "ALL_PROXY"})
            unsetenv(name);
    }
    HelpScreensTest() {
        ui::setAlertPresenter(&alerts);
        kit::setProgramServices({&defaults, &http, &opener, [] { return 1.8e9; }});
        // Scenes are registered before any of them is asked for by name.
        registerHelpScenes(registry);
        navigator.resize(1280, 800);
        navigator.setRoot(new Blank);
        navigator.show();
    }
    // The screens are closed and pending events handled while the services still exist. Then the
    // global pointers to this fixture's members are cleared, and the settings are read again
    // without the variables, so the next test starts unconfigured.
    ~HelpScreensTest() override {
        navigator.popToRoot();
        QApplication::processEvents();
        kit::setProgramServices({});
        ui::setAlertPresenter(nullptr);
        for (const char* name : {"QUORVEX_PRODUCT_SITE_URL", "QUORVEX_STORE_URL", "QUORVEX_STORE_ID"}) unsetenv(name);
        settings::reloadPlatform();
    }
    void configure(const std::string& site, const std::string& store = "", const std::string& id = "") {
        setenv("QUORVEX_PRODUCT_SITE_URL", site.c_str(), 1);
        setenv("QUORVEX_STORE_URL", store.c_str(), 1);
        setenv("QUORVEX_STORE_ID", id.c_str(), 1);
        // Changing the environment alone is not enough; the settings have to be read again.
        settings::reloadPlatform();
    }
    // Stores the launch count before the menu is shown, since the site row depends on it. A scene
    // of another class gives null, so callers assert on the result.
    guide* openMenu(long long runno) {
        defaults.set("runno", store::Value(static_cast<int64_t>(runno)));
        auto* menu = qobject_cast<guide*>(navigator.showScene("guide", navigator.top()));
        processUntil([&] { return navigator.top() == menu; });
        return menu;
    }
    // Takes the way through the guide list and hands the link over in the transition, so it can
    // also open names that the list does not hold. The stack is then root, list and page.
    webView* openPage(const QString& link) {
        auto* list = qobject_cast<GuideList*>(navigator.showScene("GuideList", navigator.top()));
        EXPECT_TRUE(processUntil([&] { return navigator.top() == list; }));
        auto* page = qobject_cast<webView*>(navigator.performTransition("showWebView2", list, webView::Handover{link}));
        processUntil([&] { return navigator.top() == page; });
        return page;
    }

    // The order matters: members are destroyed in reverse, so the navigator and its screens go
    // before the registry it refers to and before the services declared above it.
    ui::RecordingAlertPresenter alerts;
    store::UserDefaults defaults{testenv::freshDir("help") / "defaults.json"};
    net::HttpClient http;
    services::RecordingUrlOpener opener;
    ui::SceneRegistry registry = app::storyboard();
    ui::Navigator navigator{registry};
};

// Launches 3 and 5 lie on either side of the limit, so the same steps are seen with the site row
// hidden and with it shown.
TEST_F(HelpScreensTest, TheSiteRowIsHiddenAndOutOfKeyboardReachDuringTheFirstLaunches) {
    configure("https://site.example", "https://store.example", "987654");
    for (const auto& [runno, siteShown] : std::vector<std::pair<int, bool>>{{3, false}, {5, true}}) {
        SCOPED_TRACE(runno);
        guide* menu = openMenu(runno);
        ASSERT_NE(menu, nullptr);
        ASSERT_EQ(menu->tableArray().size(), 6u);  // the program ships no other applications' rows
        EXPECT_EQ(menu->heightForRow(kSiteRow), siteShown ? kGuideRowHeight : 0);
        EXPECT_EQ(menu->rowButton(kSiteRow)->isVisible(), siteShown);

        // Tab from the row above goes to the next row that can be seen.
        menu->rowButton(kSiteRow - 1)->setFocus(Qt::TabFocusReason);
        // Focus arrives through the event loop; a Tab sent earlier would not start from this row.
        ASSERT_TRUE(processUntil([&] { return menu->rowButton(kSiteRow - 1)->hasFocus(); }));
        // sendEvent does not take ownership, so the event can live on the stack.
        QKeyEvent tab(QEvent::KeyPress, Qt::Key_Tab, Qt::NoModifier);
        QApplication::sendEvent(menu->rowButton(kSiteRow - 1), &tab);
        EXPECT_EQ(menu->rowButton(kSiteRow)->hasFocus(), siteShown);
        // Together with the line above this shows that focus moved on even when the site row was
        // skipped.
        EXPECT_FALSE(menu->rowButton(kSiteRow - 1)->hasFocus());
        // Back to the root, so that the next round builds a new menu with its own launch count.
        navigator.popToRoot();
        processUntil([&] { return navigator.depth() == 1; });
    }
}

// Rows 0 and 1 open pages inside the program and need no settings. Rows 2 and 5 need the site, and
// row 4 needs both the store and the product's id. Row 3 has no address in any of these cases and
// stays hidden.
TEST_F(HelpScreensTest, RowsThatCannotLeadAnywhereAreNotShown) {
    struct Case {
        const char* name;
        const char* site;
        const char* store;
        const char* id;
        std::vector<bool> shown;  // rows 0 to 5
    } cases[] = {
        {"nothing configured", "", "", "", {true, true, false, false, false, false}},
        {"a site only", "https://site.example", "", "", {true, true, true, false, false, true}},
        {"a store without the product's id", "", "https://store.example", "", {true, true, false, false, false, false}},
        {"site and store", "https://site.example", "https://store.example", "987654", {true, true, true, false, true, true}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        configure(c.site, c.store, c.id);
        // Launch 10 is past the first launches, so only the settings decide whether the site row
        // shows.
        guide* menu = openMenu(10);
        ASSERT_NE(menu, nullptr);
        for (int row = 0; row < 6; ++row) {
            EXPECT_EQ(menu->rowButton(row)->isVisible(), c.shown[static_cast<size_t>(row)]) << row;
            // A hidden button must not leave an empty gap, so the height has to agree with the
            // visibility.
            EXPECT_EQ(menu->heightForRow(row) > 0, c.shown[static_cast<size_t>(row)]) << row;
        }
        navigator.popToRoot();
        processUntil([&] { return navigator.depth() == 1; });
    }
}

TEST_F(HelpScreensTest, RowsOpenTheirPagesAndAddresses) {
    configure("https://site.example", "https://store.example", "987654");
    guide* menu = openMenu(10);
    ASSERT_NE(menu, nullptr);
    EXPECT_EQ(menu->versionLabel->text(), "v. 12.2");

    // The opener records addresses in the order of the touches, so the expected list begins with
    // the store page.
    menu->rowTouched(4);  // Review Quorvex
    menu->rowTouched(2);  // the video page
    menu->rowTouched(kSiteRow);
    EXPECT_EQ(opener.opened, (std::vector<std::string>{"https://store.example/app/quorvex/id987654?mt=8",
                                                         "https://site.example/guide/quorvex/videoframe.html",
                                                         "https://site.example"}));

    menu->rowTouched(1);  // Questions & Answers
    // Depth 3 is the root, the menu and the page.
    ASSERT_TRUE(processUntil([&] { return navigator.depth() == 3; }));
    auto* page = qobject_cast<webView*>(navigator.top());
    ASSERT_NE(page, nullptr);
    EXPECT_EQ(page->sceneName(), "webView");
    EXPECT_EQ(page->link(), "QA");
    // Back to the menu first, so that the next touch starts from the same depth.
    navigator.pop();
    ASSERT_TRUE(processUntil([&] { return navigator.depth() == 2; }));

    menu->rowTouched(0);
    ASSERT_TRUE(processUntil([&] { return navigator.depth() == 3; }));
    auto* list = qobject_cast<GuideList*>(navigator.top());
    ASSERT_NE(list, nullptr);
    // A guide to a mode this build has no screen for says so; the others read as they are.
    EXPECT_FALSE(list->rowButton(0)->text().contains("not available")) << "the overview needs no mode of its own";
    EXPECT_TRUE(list->rowButton(1)->text().startsWith("Duroz I (not available yet)"));
    EXPECT_TRUE(list->rowButton(3)->text().startsWith("Divad E (not available yet)"));
    // The note in the label does not disable the row: its guide still opens.
    list->rowButton(3)->click();
    ASSERT_TRUE(processUntil([&] { return navigator.depth() == 4; }));
    page = qobject_cast<webView*>(navigator.top());
    ASSERT_NE(page, nullptr);
    EXPECT_EQ(page->link(), "guide_speedR");
}

TEST_F(HelpScreensTest, EveryGuidePageOpensFromTheProgramWithItsPictures) {
    // The guide list does not hold QA, so it is added by hand.
    std::vector<std::string> links = {"QA"};
    for (const GuidePage& p : guideListPages()) links.push_back(p.link);
    for (const std::string& link : links) {
        SCOPED_TRACE(link);
        webView* page = openPage(QString::fromStdString(link));
        ASSERT_NE(page, nullptr);
        ASSERT_NE(page->infoWeb(), nullptr);
        // The qrc scheme shows that the page came from the program's own resources and not from a
        // file or the network.
        EXPECT_EQ(page->infoWeb()->url().scheme(), "qrc");
        EXPECT_FALSE(page->infoWeb()->toPlainText().contains("Page not found"));
        // A minimum length catches a page that loads but is nearly empty.
        EXPECT_GT(page->infoWeb()->toPlainText().size(), 500);
        // Every picture of the page is there.
        const QString html = page->infoWeb()->toHtml();
        for (qsizetype at = html.indexOf("<img src=\""); at >= 0; at = html.indexOf("<img src=\"", at + 1)) {
            // The search text is 10 characters long, so the address begins at at + 10 and runs to
            // the next quote.
            const qsizetype start = at + 10;
            const QString src = html.mid(start, html.indexOf('"', start) - start);
            // An invalid value means that the picture could not be loaded.
            EXPECT_TRUE(page->infoWeb()->loadResource(QTextDocument::ImageResource, QUrl(src)).isValid())
                << src.toStdString();
        }
        navigator.popToRoot();
        processUntil([&] { return navigator.depth() == 1; });
    }
}

TEST_F(HelpScreensTest, APageLoadsOncePerLinkAndAMissingOneSaysSo) {
    webView* page = openPage("guide_overview");
    ASSERT_NE(page, nullptr);
    int loads = 0;
    // Connected after the page has been opened, so the counter sees only loads beyond the first.
    QObject::connect(page->infoWeb(), &ui::PageView::loadFinished, [&](bool) { ++loads; });
    page->resize(900, 700);
    page->resize(1280, 800);
    // Covering the page and uncovering it again is the case of a user who goes on to another
    // screen and returns.
    auto* other = new Blank;
    navigator.push(other);
    processUntil([&] { return navigator.top() == other; });
    navigator.pop();
    processUntil([&] { return navigator.top() == page; });
    EXPECT_EQ(loads, 0) << "layout passes and coming back do not reload the page";

    navigator.popToRoot();
    processUntil([&] { return navigator.depth() == 1; });
    // An unknown name, a path that climbs out of the folder and an empty link must all end in the
    // same message.
    for (const char* missing : {"no_such_page", "../guides/QA", ""}) {
        SCOPED_TRACE(missing);
        page = openPage(missing);
        ASSERT_NE(page, nullptr);
        EXPECT_TRUE(page->infoWeb()->toPlainText().contains("Page not found"));
        navigator.popToRoot();
        processUntil([&] { return navigator.depth() == 1; });
    }
}

// The first half relies on the fixture's unconfigured start, so nothing may call configure()
// before it.
TEST_F(HelpScreensTest, NoTranslateWithoutAProductSite) {
    // It would show the notice and then nothing: no translation can come.
    webView* page = openPage("guide_speedM");
    ASSERT_NE(page, nullptr);
    // isVisibleTo asks whether the button would show if the page did, so the result does not
    // depend on the window being on screen.
    EXPECT_FALSE(page->translateButton()->isVisibleTo(page));
    navigator.popToRoot();
    processUntil([&] { return navigator.depth() == 1; });

    // Only the presence of an address counts here: the button is not clicked, so no translation is
    // requested.
    configure("http://127.0.0.1:9");
    page = openPage("guide_speedM");
    ASSERT_NE(page, nullptr);
    EXPECT_TRUE(page->translateButton()->isVisibleTo(page));
}

TEST_F(HelpScreensTest, TranslateShowsTheNoticeOnceAndBackReturnsToTheGuide) {
    TestHttpServer server([](const Received&) {
        return Reply{.body = "<p>Seite auf Deutsch</p>", .contentType = "text/html"};
    });
    configure(server.base());
    webView* page = openPage("guide_speedM");
    ASSERT_NE(page, nullptr);
    const QString original = page->infoWeb()->toPlainText();

    // The second round repeats the first with "firstInfo" already stored, which is why the number
    // of alerts stays at one.
    for (int round = 0; round < 2; ++round) {
        SCOPED_TRACE(round);
        int loads = 0;
        // Connected before the click so that the load cannot be missed. Adding the flag counts
        // successful loads only.
        auto c = QObject::connect(page->infoWeb(), &ui::PageView::loadFinished, [&](bool ok) { loads += ok; });
        page->translateButton()->click();
        ASSERT_TRUE(processUntil([&] { return loads == 1; }));
        // The lambda refers to this round's counter, so the connection must not outlive the round.
        QObject::disconnect(c);
        EXPECT_TRUE(page->infoWeb()->toPlainText().contains("Seite auf Deutsch"));
        EXPECT_EQ(alerts.presented().size(), 1u) << "the notice comes with the first translation only";
        EXPECT_EQ(alerts.presented().front().alert.title, "Google Translate");
        EXPECT_TRUE(defaults.boolean("firstInfo"));

        // Back: the guide page again, then out of the screen.
        loads = 0;
        c = QObject::connect(page->infoWeb(), &ui::PageView::loadFinished, [&](bool ok) { loads += ok; });
        page->goBack();
        ASSERT_TRUE(processUntil([&] { return loads == 1; }));
        QObject::disconnect(c);
        // The text is compared with the copy taken before the first translation, so a leftover of
        // the translated page would show.
        EXPECT_EQ(page->infoWeb()->toPlainText(), original);
        EXPECT_EQ(navigator.top(), page);
    }
    // Two rounds make exactly two requests: each translation is fetched again, and going back asks
    // the server for nothing.
    ASSERT_EQ(server.received().size(), 2u);
    EXPECT_EQ(server.received()[0].target, "/guide/quorvex/info.php?fil=guide_speedM");
    // No translated page is left to step back from, so the same call now leaves the screen.
    page->goBack();
    EXPECT_TRUE(processUntil([&] { return navigator.top() != page; }));
}

// "< Guides" leads to the list from a translated page too; the page's own Back steps back a page.
TEST_F(HelpScreensTest, TheBarsBackLeadsToTheListAndThePagesBackOnePage) {
    TestHttpServer server([](const Received&) {
        return Reply{.body = "<p>Seite auf Deutsch</p>", .contentType = "text/html"};
    });
    configure(server.base());
    webView* page = openPage("guide_speedM");
    ASSERT_NE(page, nullptr);
    // The page's own Back appears only once there is an earlier page, which here means after a
    // translation.
    EXPECT_FALSE(page->pageBackButton()->isVisibleTo(page)) << "no page to go back to";
    page->translateButton()->click();
    ASSERT_TRUE(processUntil([&] { return page->infoWeb()->toPlainText().contains("Seite auf Deutsch"); }));
    EXPECT_TRUE(page->pageBackButton()->isVisibleTo(page));
    page->pageBackButton()->click();
    ASSERT_TRUE(processUntil([&] { return !page->infoWeb()->toPlainText().contains("Seite auf Deutsch"); }));
    // Stepping back changed the content, not the screen.
    EXPECT_EQ(navigator.top(), page);

    // Translated a second time, because the bar's Back has to be tried from a translated page.
    page->translateButton()->click();
    ASSERT_TRUE(processUntil([&] { return page->infoWeb()->toPlainText().contains("Seite auf Deutsch"); }));
    // One call leaves the screen at once, where goBack() would first have returned to the
    // untranslated guide.
    page->backAction();
    EXPECT_TRUE(processUntil([&] { return navigator.top() != page; })) << "one step back to the list";
}

}  // namespace
}  // namespace help
