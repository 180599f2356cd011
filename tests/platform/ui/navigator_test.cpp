/*
 * Drives a navigator inside a real window and judges it by what its screens write into one
 * journal. The fixture points a file-level pointer at its own list, registers the scenes and shows
 * "home"; tests then navigate and take the journal in slices, so a comparison covers just the
 * steps since the last take. Popped screens are deleted later, so their "destroyed" notes appear
 * once the pending deletions are run. The key tests also need the window to be active, as keys go
 * to the focused control.
 */
#include <QApplication>
#include <QCoreApplication>
#include <QEvent>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>
#include <QVBoxLayout>
#include <gtest/gtest.h>

#include "platform/core/log.h"
#include "platform/ui/navigation_bar.h"
#include "platform/ui/navigator.h"
#include "platform/ui/qt_alert_presenter.h"
#include "platform/ui/alert_dialog.h"
#include "platform/ui/journal_screen.h"
#include "support/qt_events.h"

namespace {

using uitest::Journal;
using uitest::JournalScreen;

// A screen copies this pointer when it is built, so it has to be set before the registry makes the
// first one. Changing it later does not redirect screens that already exist.
Journal* journal = nullptr;  // where screens made by the registry write

struct Detail {
    int distance = 0;
    std::string label;
};

// A destination that takes a hand-over and notes what it holds when it loads.
class DetailScreen final : public JournalScreen {
public:
    using Handover = Detail;
    DetailScreen() : JournalScreen("detail", journal) {}
    void setHandover(const Detail& d) {
        detail_ = d;
        note("handover");
    }

protected:
    void viewDidLoad() override {
        // The values show the order: with Detail{25, "m"} the note reads "load with 25 m", while a
        // load before the hand-over would report the default 0 and an empty label.
        note("load with " + std::to_string(detail_.distance) + " " + detail_.label);
    }

private:
    Detail detail_;
};

class PlainScreen final : public JournalScreen {
public:
    PlainScreen() : JournalScreen("plain", journal) {}
};

class NavigatorTest : public testing::Test {
protected:
    NavigatorTest() {
        // Comes before setRootScene below, which builds "home" with this pointer.
        journal = &events;
        registry.declareTransition({"showDetail", "home", "detail", true, {"distance", "label"}});
        registry.declareLink("home", "plain");
        registry.registerScene<DetailScreen>("detail");
        registry.registerScene<PlainScreen>("plain");
        // JournalScreen needs a name and a journal, so "home" is made by a hand-written factory.
        // It is registered with typeid(void) and ignores the std::any it is given.
        registry.registerFactory("home", typeid(void), [](const std::any&) -> ui::Screen* {
            return new JournalScreen("home", journal);
        });
        window.resize(800, 600);
        nav = new ui::Navigator(registry, &window);
        nav->resize(800, 600);
        window.show();
        nav->setRootScene("home");
        home = nav->top();
        // Drops the hooks of the root's own first appearance, so a test starts with an empty
        // journal.
        events.clear();
    }
    ~NavigatorTest() override {
        // Members are still alive in the destructor's body, so screens waiting for deletion are
        // deleted here while the journal they write to exists.
        testenv::deleteLaterNow();
        journal = nullptr;
    }

    // Returns the notes so far and leaves the list empty, so a second take() right after gives
    // nothing.
    Journal take() { return std::exchange(events, {}); }

    // Declared first and therefore destroyed last: screens that go down with the window still
    // write "destroyed" here. The registry, which the navigator was built with, outlives the
    // window for the same reason.
    Journal events;
    ui::SceneRegistry registry;
    QWidget window;
    ui::Navigator* nav = nullptr;
    ui::Screen* home = nullptr;
};

TEST_F(NavigatorTest, HandoverIsSetBeforeTheDestinationLoadsAndPushRunsHooksInOrder) {
    // The origin is passed along because the transition is declared as starting from "home";
    // another origin is refused.
    ui::Screen* detail = nav->performTransition("showDetail", home, Detail{25, "m"});
    ASSERT_NE(detail, nullptr);
    EXPECT_EQ(nav->top(), detail);
    EXPECT_EQ(detail->navigator(), nav);
    EXPECT_EQ(detail->sceneName(), "detail");
    // The new screen loads before the old one hears anything. After that the two alternate: the
    // old will go, the new will come, the old has gone, the new has come.
    EXPECT_EQ(take(), (Journal{"detail.handover", "detail.load with 25 m", "home.willDisappear",
                               "detail.willAppear", "home.didDisappear", "detail.didAppear"}));
}

TEST_F(NavigatorTest, PopRunsHooksThenDeletesThePoppedScreenLater) {
    nav->performTransition("showDetail", home, Detail{});
    ui::Screen* plain = nav->showScene("plain", nav->top());
    ASSERT_NE(plain, nullptr);
    take();

    nav->pop();
    EXPECT_EQ(take(), (Journal{"plain.willDisappear", "detail.willAppear", "plain.didDisappear", "detail.didAppear"}));
    // The popped screen may still be read here because its deletion is only pending. After
    // deleteLaterNow() the pointer is dead.
    EXPECT_EQ(plain->navigator(), nullptr);
    EXPECT_EQ(nav->depth(), 2);
    testenv::deleteLaterNow();
    EXPECT_EQ(take(), (Journal{"plain.destroyed"}));

    // Back to the root: only the top and the root see appearance hooks; every popped one goes.
    nav->showScene("plain", nav->top());
    take();
    nav->popToRoot();
    EXPECT_EQ(take(), (Journal{"plain.willDisappear", "home.willAppear", "plain.didDisappear", "home.didAppear"}));
    EXPECT_EQ(nav->depth(), 1);
    testenv::deleteLaterNow();
    Journal gone = take();
    // The order in which the popped screens are deleted is not part of what is checked, so the
    // notes are sorted before comparing.
    std::sort(gone.begin(), gone.end());
    EXPECT_EQ(gone, (Journal{"detail.destroyed", "plain.destroyed"}));

    nav->pop();  // the root stays
    EXPECT_EQ(nav->top(), home);
    EXPECT_TRUE(take().empty());
}

// A screen that gives up while loading (as a camera screen without a camera does) and one that
// opens another screen when it appears: the second navigation waits for the first to finish.
class LeavesOnLoad final : public JournalScreen {
public:
    LeavesOnLoad() : JournalScreen("leaves", journal) {}

protected:
    void viewDidLoad() override {
        note("load");
        // The push that runs this hook is not finished yet, so the pop waits. The screen therefore
        // still appears in full before it leaves.
        popSelf();
    }
};

class OpensOnAppear final : public JournalScreen {
public:
    OpensOnAppear() : JournalScreen("opens", journal) {}

protected:
    void viewDidAppear() override {
        note("didAppear");
        // The push that brought this screen up is still running its last hook. The new screen is
        // not even loaded until that hook returns, which is why "plain.load" follows
        // "opens.didAppear".
        showScene("plain");
    }
};

TEST_F(NavigatorTest, NavigationAskedForInsideAHookRunsAfterTheCurrentOne) {
    nav->push(new LeavesOnLoad);
    EXPECT_EQ(take(), (Journal{"leaves.load", "home.willDisappear", "leaves.willAppear", "home.didDisappear",
                               "leaves.didAppear", "leaves.willDisappear", "home.willAppear",
                               "leaves.didDisappear", "home.didAppear"}));
    EXPECT_EQ(nav->top(), home);

    nav->push(new OpensOnAppear);
    EXPECT_EQ(take(), (Journal{"opens.load", "home.willDisappear", "opens.willAppear", "home.didDisappear",
                               "opens.didAppear", "plain.load", "opens.willDisappear", "plain.willAppear",
                               "opens.didDisappear", "plain.didAppear"}));
    EXPECT_EQ(nav->depth(), 3);
}

TEST_F(NavigatorTest, AScreenThatPopsItselfTwicePopsOnce) {
    nav->showScene("plain", home);
    ui::Screen* top = nav->showScene("plain", nav->top());
    // The stack is home, plain, plain, so depth 3 becomes 2. A second pop that simply took the top
    // would remove the other plain screen and leave 1. The pointer stays usable between the calls
    // because deletion is deferred.
    top->popSelf();
    top->popSelf();  // a second tap on the back button before the screen is gone
    EXPECT_EQ(nav->depth(), 2);
}

TEST_F(NavigatorTest, TheNavigationBarShowsTheTopTitleAndItsBackButtonPops) {
    ui::NavigationBar* bar = nav->navigationBar();
    EXPECT_EQ(bar->title(), "home");
    EXPECT_FALSE(bar->hasBackButton());

    ui::Screen* plain = nav->showScene("plain", home);
    EXPECT_EQ(bar->title(), "plain");
    EXPECT_TRUE(bar->hasBackButton());
    // The bar follows a title changed while the screen is showing, not just the one it had when
    // pushed.
    plain->setWindowTitle("Settings");
    EXPECT_EQ(bar->title(), "Settings");

    nav->setNavigationBarHidden(true);
    EXPECT_TRUE(nav->isNavigationBarHidden());
    nav->setNavigationBarHidden(false);

    QPushButton* back = nullptr;
    // The bar may hold other buttons, so the back button is picked as the one that is shown.
    // isVisibleTo(bar) asks about visibility relative to the bar, whatever the state of the
    // windows around it.
    for (QPushButton* b : bar->findChildren<QPushButton*>())
        if (b->isVisibleTo(bar)) back = b;
    ASSERT_NE(back, nullptr);
    back->click();
    EXPECT_EQ(nav->top(), home);
    EXPECT_EQ(bar->title(), "home");
    EXPECT_FALSE(bar->hasBackButton());
}

TEST_F(NavigatorTest, ASheetOpensOverItsOwnerAndClosesWithIt) {
    ui::Screen* owner = nav->showScene("plain", home);
    auto* sheet = new JournalScreen("sheet", &events);
    auto* inner = new JournalScreen("inner", &events);
    take();
    // Sheets nest: the inner one belongs to the first sheet, not to the screen below. Each has to
    // finish appearing before the next loads.
    owner->presentSheet(sheet);
    sheet->presentSheet(inner);
    EXPECT_EQ(take(), (Journal{"sheet.load", "sheet.willAppear", "sheet.didAppear", "inner.load",
                               "inner.willAppear", "inner.didAppear"}));
    EXPECT_EQ(owner->presentedSheet(), sheet);
    EXPECT_EQ(sheet->presentingScreen(), owner);
    EXPECT_TRUE(sheet->window()->isVisible());

    // A second sheet while one is open is refused, not stacked behind it.
    owner->presentSheet(new JournalScreen("extra", &events));
    // The refused sheet never loads, but it is still deleted: "extra.destroyed" is among the notes
    // at the end.
    EXPECT_EQ(owner->presentedSheet(), sheet);

    nav->pop();
    // Sheets close from the innermost outwards, and all of them before the popped screen gets its
    // own hooks.
    EXPECT_EQ(take(), (Journal{"inner.willDisappear", "inner.didDisappear", "sheet.willDisappear",
                               "sheet.didDisappear", "plain.willDisappear", "home.willAppear",
                               "plain.didDisappear", "home.didAppear"}));
    testenv::deleteLaterNow();
    // The second pass picks up deletions that may be posted while the first one runs.
    testenv::deleteLaterNow();
    Journal gone = take();
    std::sort(gone.begin(), gone.end());
    EXPECT_EQ(gone, (Journal{"extra.destroyed", "inner.destroyed", "plain.destroyed", "sheet.destroyed"}));
}

TEST_F(NavigatorTest, DismissingASheetRunsItsHooksAndTheCompletionOnce) {
    auto* sheet = new JournalScreen("sheet", &events);
    home->presentSheet(sheet);
    take();
    int done = 0;
    home->dismissSheet([&] { ++done; });
    home->dismissSheet([&] { ++done; });  // nothing left to close: only the completion runs
    EXPECT_EQ(take(), (Journal{"sheet.willDisappear", "sheet.didDisappear"}));
    EXPECT_EQ(done, 2);
    EXPECT_EQ(home->presentedSheet(), nullptr);
    testenv::deleteLaterNow();
    EXPECT_EQ(take(), (Journal{"sheet.destroyed"}));
}

TEST_F(NavigatorTest, PoppingAScreenWithItsAlertsAndSheetOpenDropsThemUnanswered) {
    ui::QtAlertPresenter alerts;
    ui::Screen* owner = nav->showScene("plain", home);
    owner->presentSheet(new JournalScreen("sheet", &events));
    int handled = 0;
    // The action holds a plain pointer to the owner. Running it after the pop could touch a
    // deleted screen, so the alert has to be dropped, not answered; "handled" would show a call.
    ui::Alert alert{"Result", ui::StyledText{"24.5 km/h", ui::alertTextStyle(), {}},
                    {{"OK", ui::ActionStyle::standard, [owner, &handled] { owner->setWindowTitle("answered"); ++handled; }}}};
    alerts.present(owner, alert);
    alerts.present(owner, alert);  // waits behind the first
    ASSERT_NE(alerts.shownAlert(&window), nullptr);
    // A QPointer turns null when the dialog is deleted, so the check after the pop can accept
    // either outcome, deleted or just hidden, without reading a dead object.
    QPointer<ui::AlertDialog> shown = alerts.shownAlert(&window);

    nav->pop();
    testenv::deleteLaterNow();
    testenv::deleteLaterNow();
    EXPECT_TRUE(shown.isNull() || !shown->isVisible());
    EXPECT_EQ(alerts.shownAlert(&window), nullptr);
    // The waiting alert had the same owner, so it goes too instead of moving up to be shown.
    EXPECT_EQ(alerts.waiting(&window), 0);
    EXPECT_EQ(handled, 0);

    // The window's queue goes on: the next alert shows at once.
    alerts.present(home, {"Next", std::nullopt, {{"OK", ui::ActionStyle::standard, {}}}});
    ASSERT_NE(alerts.shownAlert(&window), nullptr);
    EXPECT_EQ(alerts.shownAlert(&window)->windowTitle(), "Next");
}

TEST_F(NavigatorTest, FailedTransitionsLogAndLeaveTheStackAlone) {
    // Declared without a class or factory, so the name is known but there is nothing to build.
    registry.declareScene("later");
    registry.declareTransition({"showLater", "home", "later", false, {}});
    struct Case {
        const char* identifier;
        std::any handover;
        bool fromHome;
        const char* logged;
    };
    // In order: a scene that is not built, an unknown name, a hand-over of the wrong type, a
    // missing hand-over, and the wrong origin. The type has to be exact: the text "25 m" is not
    // turned into a Detail.
    const Case cases[] = {
        {"showLater", {}, true, "leads to \"later\", which is not built yet"},
        {"noSuchTransition", {}, true, "no transition is called \"noSuchTransition\""},
        {"showDetail", std::string("25 m"), true, "takes (anonymous namespace)::Detail"},
        {"showDetail", {}, true, "not no hand-over"},
        {"showDetail", Detail{}, false, "starts from \"home\", not from \"plain\""},
    };
    ui::Screen* plain = nav->showScene("plain", home);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.identifier);
        // A new capture for each case keeps a message logged by an earlier one from satisfying
        // this one.
        qlog::Capture log;
        const int depth = nav->depth();
        EXPECT_EQ(nav->performTransition(c.identifier, c.fromHome ? home : plain, c.handover), nullptr);
        EXPECT_TRUE(log.contains(c.logged)) << log.text();
        EXPECT_EQ(nav->depth(), depth);
    }
}

// A measuring screen in small: a main action, another button and a text field, each noting its use.
class KeyedScreen final : public JournalScreen {
public:
    KeyedScreen() : JournalScreen("keyed", journal) {
        auto* layout = new QVBoxLayout(this);
        // Created and laid out before the main action, so that START gets the focus for being the
        // main action and not for being first in the tab order.
        other = new QPushButton("Results", this);
        start = new QPushButton("START", this);
        field = new QLineEdit(this);
        for (QWidget* w : {static_cast<QWidget*>(other), static_cast<QWidget*>(start), static_cast<QWidget*>(field)})
            layout->addWidget(w);
        connect(start, &QPushButton::clicked, this, [this] { note("start"); });
        connect(other, &QPushButton::clicked, this, [this] { note("results"); });
        setMainAction(start);
    }
    QPushButton* start;
    QPushButton* other;
    QLineEdit* field;
};

// A key as the user presses it: to the focused control, else to the window.
void press(QWidget* window, QKeyCombination key) {
    QWidget* target = QApplication::focusWidget() != nullptr ? QApplication::focusWidget() : window;
    // A click is a press and a release. Both are needed, as a button activated by Space reports
    // its click on release.
    QTest::keyClick(target, key.key(), key.keyboardModifiers());
}

TEST_F(NavigatorTest, KeysSpaceIsTheMainActionEnterTheFocusedButtonEscapeAndAltLeftGoBack) {
    window.activateWindow();
    // Focus and key handling depend on the active window, so the test stops here if activation
    // does not come.
    ASSERT_TRUE(QTest::qWaitForWindowActive(&window));
    struct Case {
        const char* name;
        QWidget* (*focus)(KeyedScreen*);  // where the focus is put first; null: where the screen put it
        QKeyCombination key;
        Journal expected;
        bool popped;
    };
    const Case cases[] = {
        {"Space as the screen comes", nullptr, Qt::Key_Space, {"keyed.start"}, false},
        {"Space on the screen itself", [](KeyedScreen* s) -> QWidget* { return s; }, Qt::Key_Space,
         {"keyed.start"}, false},
        {"Space on another button presses that one", [](KeyedScreen* s) -> QWidget* { return s->other; },
         Qt::Key_Space, {"keyed.results"}, false},
        {"Space in a text field types", [](KeyedScreen* s) -> QWidget* { return s->field; }, Qt::Key_Space, {},
         false},
        {"Enter on a focused button", [](KeyedScreen* s) -> QWidget* { return s->other; }, Qt::Key_Return,
         {"keyed.results"}, false},
        {"Escape", nullptr, Qt::Key_Escape, {}, true},
        {"Escape in a text field", [](KeyedScreen* s) -> QWidget* { return s->field; }, Qt::Key_Escape, {}, true},
        {"Alt+Left on a button", [](KeyedScreen* s) -> QWidget* { return s->other; }, Qt::ALT | Qt::Key_Left, {},
         true},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(k.name);
        // A new screen for each case, because some keys pop it and others leave text or focus
        // behind.
        auto* screen = new KeyedScreen;
        nav->push(screen);
        ASSERT_EQ(nav->top(), screen);
        EXPECT_EQ(QApplication::focusWidget(), screen->start) << "the main action has no focus";
        // Moved after the push, since the navigator puts the focus on the main action itself.
        if (k.focus != nullptr) k.focus(screen)->setFocus();
        take();
        press(&window, k.key);
        Journal seen = take();
        // Keeps what the key did on this screen and drops the leaving hooks and the notes of
        // "home". Escape pops the screen, yet its expected list is empty; "popped" checks that
        // part.
        std::erase_if(seen, [](const std::string& e) { return e.rfind("keyed.", 0) != 0 || e == "keyed.willDisappear" ||
                                                              e == "keyed.didDisappear" || e == "keyed.destroyed"; });
        EXPECT_EQ(seen, k.expected);
        EXPECT_EQ(nav->top() != screen, k.popped);
        // This reads the screen even after Escape popped it, which works because its deletion
        // waits for deleteLaterNow() below.
        if (k.focus != nullptr && k.focus(screen) == screen->field && k.key.key() == Qt::Key_Space) {
            EXPECT_EQ(screen->field->text(), " ");
        }
        nav->popToRoot();
        testenv::deleteLaterNow();
    }
}

TEST_F(NavigatorTest, TheUncoveredScreenGetsTheFocusBackOnItsMainAction) {
    window.activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&window));
    auto* keyed = new KeyedScreen;
    nav->push(keyed);
    // The focus is moved off the main action first. Returning to START then shows that uncovering
    // a screen picks its main action and does not restore the last focus.
    keyed->other->setFocus();
    nav->showScene("plain", keyed);
    press(&window, Qt::Key_Escape);
    ASSERT_EQ(nav->top(), keyed);
    EXPECT_EQ(QApplication::focusWidget(), keyed->start);
    take();
    press(&window, Qt::Key_Space);
    EXPECT_EQ(take(), Journal{"keyed.start"});
}

TEST_F(NavigatorTest, EscapeInASheetClosesTheSheetOnlyAsItsCloseWould) {
    auto* keyed = new KeyedScreen;
    nav->push(keyed);
    auto* sheet = new PlainScreen;
    keyed->presentSheet(sheet);
    // The sheet lives in a window of its own, which must be active to get the key. Sent to the
    // main window, Escape would concern the screen below.
    QWidget* sheetWindow = sheet->window();
    ASSERT_NE(sheetWindow, &window);
    sheetWindow->activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(sheetWindow));
    take();
    press(sheetWindow, Qt::Key_Escape);
    EXPECT_EQ(keyed->presentedSheet(), nullptr) << "the sheet stays";
    EXPECT_EQ(nav->top(), keyed) << "the screen under the sheet went too";
    const Journal seen = take();
    // Looks for the one hook that proves a regular close, and leaves the other notes and their
    // order open.
    EXPECT_NE(std::find(seen.begin(), seen.end(), "plain.didDisappear"), seen.end());
}

}  // namespace
