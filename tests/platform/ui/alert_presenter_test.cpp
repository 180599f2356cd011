/*
 * Drives QtAlertPresenter with real widgets, and its recording counterpart without a dialog. Each
 * window shows one alert at a time and queues the rest; answering one runs its action's handler
 * and brings up the next before the click returns. The fixture supplies a window, an owner widget
 * inside it and actions that note their title in a shared list, so tests can tell which handlers
 * ran, in what order and how often. Closed dialogs are deleted later, so tests that need them gone
 * call deleteLaterNow first.
 */
#include <QApplication>
#include <QCoreApplication>
#include <QEvent>
#include <QLabel>
#include <QPushButton>
#include <QTest>
#include <gtest/gtest.h>

#include "platform/ui/alert_dialog.h"
#include "platform/ui/qt_alert_presenter.h"
#include "platform/ui/recording_alert_presenter.h"
#include "support/qt_events.h"

namespace {

QStringList titles(const ui::AlertDialog* dialog) {
    QStringList out;
    for (const QPushButton* b : dialog->buttons()) out << b->text();
    return out;
}

// Gives the first match or null. Most callers click the result unchecked, so the title has to be
// on the alert.
QPushButton* button(const ui::AlertDialog* dialog, const QString& title) {
    for (QPushButton* b : dialog->buttons())
        if (b->text() == title) return b;
    return nullptr;
}

class QtAlertsTest : public testing::Test {
protected:
    QtAlertsTest() {
        // The height matters later: a long alert is measured against these 600 pixels.
        window.resize(800, 600);
        // Created before the window is shown, so it becomes visible with it. The window owns it.
        owner = new QWidget(&window);
        window.show();
    }
    // Runs while the members still exist, so pending deletions are done before the window,
    // presenter and list go away.
    ~QtAlertsTest() override { testenv::deleteLaterNow(); }

    ui::Alert alert(const QString& title, std::vector<ui::AlertAction> actions) {
        return {title, ui::StyledText{"Message of " + title, ui::alertTextStyle(), {}}, std::move(actions)};
    }
    ui::AlertAction noting(const QString& title, ui::ActionStyle style = ui::ActionStyle::standard) {
        // The handler keeps a pointer to the fixture but its own copy of the title. Each run adds
        // one entry, so a handler run twice would show.
        return {title, style, [this, title] { chosen << title; }};
    }

    QWidget window;
    QWidget* owner = nullptr;
    ui::QtAlertPresenter alerts;
    QStringList chosen;
};

TEST_F(QtAlertsTest, OneAlertAtATimeTheNextAfterTheFirstIsAnswered) {
    alerts.present(owner, alert("First", {noting("OK")}));
    alerts.present(owner, alert("Second", {noting("Close"), noting("Translate")}));
    ui::AlertDialog* first = alerts.shownAlert(&window);
    ASSERT_NE(first, nullptr);
    EXPECT_EQ(first->windowTitle(), "First");
    EXPECT_TRUE(first->isVisible());
    // The alert on screen is not counted among those waiting.
    EXPECT_EQ(alerts.waiting(&window), 1);

    QPushButton* ok = button(first, "OK");
    // The button is used again right after its own click, so a closed dialog must not be deleted
    // on the spot.
    ok->click();
    ok->click();  // a second click on the closing alert runs nothing more
    EXPECT_EQ(chosen, QStringList{"OK"});
    ui::AlertDialog* second = alerts.shownAlert(&window);
    ASSERT_NE(second, nullptr);
    EXPECT_EQ(second->windowTitle(), "Second");
    EXPECT_EQ(alerts.waiting(&window), 0);

    button(second, "Translate")->click();
    EXPECT_EQ(chosen, (QStringList{"OK", "Translate"}));
    EXPECT_EQ(alerts.shownAlert(&window), nullptr);
}

TEST_F(QtAlertsTest, ActionsKeepTheirOrder) {
    const std::vector<std::vector<QString>> cases = {
        {"OK"}, {"Close", "Translate"}, {"Review", "Later", "Never"}};
    for (const auto& names : cases) {
        std::vector<ui::AlertAction> actions;
        for (const QString& n : names) actions.push_back(noting(n));
        alerts.present(owner, alert("Order", actions));
        ui::AlertDialog* dialog = alerts.shownAlert(&window);
        ASSERT_NE(dialog, nullptr);
        EXPECT_EQ(titles(dialog), QStringList(names.begin(), names.end()));
        // On screen too: side by side for two, one under the other otherwise.
        for (size_t i = 1; i < dialog->buttons().size(); ++i) {
            // Positions are taken in the dialog's coordinates, which keeps them comparable
            // whatever widget holds the buttons.
            const QPoint prev = dialog->buttons()[i - 1]->mapTo(dialog, QPoint(0, 0));
            const QPoint here = dialog->buttons()[i]->mapTo(dialog, QPoint(0, 0));
            if (names.size() == 2) EXPECT_GT(here.x(), prev.x());
            else EXPECT_GT(here.y(), prev.y());
        }
        // Answering with the last button clears the way for the next case and leaves one title per
        // case in chosen.
        dialog->buttons().back()->click();
    }
    EXPECT_EQ(chosen, (QStringList{"OK", "Translate", "Never"}));
}

TEST_F(QtAlertsTest, EscapeChoosesTheCancelActionAndIsIgnoredWithoutOne) {
    alerts.present(owner, alert("Help", {noting("Close", ui::ActionStyle::cancel), noting("Translate")}));
    // QDialog calls reject() on Escape, so this is the same path without a key event. The cancel
    // action's handler runs as if its button had been clicked.
    alerts.shownAlert(&window)->reject();
    EXPECT_EQ(chosen, QStringList{"Close"});

    // The lone OK has a handler and no cancel style, so it does not stand in for a cancel action.
    // Neither reject nor close may take the alert away without an answer.
    alerts.present(owner, alert("Result", {noting("OK")}));
    ui::AlertDialog* dialog = alerts.shownAlert(&window);
    dialog->reject();
    dialog->close();
    EXPECT_EQ(alerts.shownAlert(&window), dialog);
    EXPECT_TRUE(dialog->isVisible());
    EXPECT_TRUE(chosen == QStringList{"Close"});
}

// Keys as a keyboard user presses them: to whatever has the focus in the alert.
void press(ui::AlertDialog* dialog, Qt::Key key) {
    // QWidget::focusWidget names the dialog's focus child even when its window is not active, so
    // this works without activating it first.
    QWidget* target = dialog->focusWidget() != nullptr ? dialog->focusWidget() : dialog;
    QTest::keyClick(target, key);
}

TEST_F(QtAlertsTest, EnterPressesTheDefaultButtonAndEscapeWhatTheCancelButtonDoes) {
    auto closing = [](const QString& title, ui::ActionStyle style = ui::ActionStyle::standard) {
        // An empty handler marks an action that does nothing but close the alert.
        return ui::AlertAction{title, style, {}};
    };
    struct Case {
        const char* name;
        std::vector<ui::AlertAction> actions;
        QString onEnter;   // the action chosen, "" = none
        QString onEscape;
    };
    // In these cases Enter takes the first action without the cancel style. Escape takes the
    // cancel-style action, failing that the one with no handler, and otherwise does nothing. In
    // the review case Escape therefore picks "Later", although it stands in the middle.
    const std::vector<Case> cases = {
        {"help: cancel-style Close, Translate", {noting("Close", ui::ActionStyle::cancel), noting("Translate")},
         "Translate", "Close"},
        {"closing Close beside Translate", {closing("Close"), noting("Translate")}, "Close", "Close"},
        {"lone OK that only closes", {closing("OK")}, "OK", "OK"},
        {"Delete and a Cancel that only closes", {noting("Delete"), closing("Cancel")}, "Delete", "Cancel"},
        {"review: Later only closes", {noting("Review"), closing("Later"), noting("Never")}, "Review", "Later"},
        {"every action does something", {noting("Keep"), noting("Drop")}, "Keep", ""},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(k.name);
        for (const Qt::Key key : {Qt::Key_Return, Qt::Key_Escape}) {
            const QString expected = key == Qt::Key_Return ? k.onEnter : k.onEscape;
            // Entries from the round before, including the click that clears an ignored Escape,
            // must not count here.
            chosen.clear();
            alerts.present(owner, alert("Keys", k.actions));
            ui::AlertDialog* dialog = alerts.shownAlert(&window);
            ASSERT_NE(dialog, nullptr);
            press(dialog, key);
            if (expected.isEmpty()) {
                EXPECT_EQ(alerts.shownAlert(&window), dialog) << "the alert closed";
                // Escape was ignored, so the alert is answered by hand; otherwise the next one
                // would queue behind it.
                dialog->buttons().front()->click();
                continue;
            }
            EXPECT_EQ(alerts.shownAlert(&window), nullptr) << "the alert stays";
            // An action that only closes leaves no trace but the closing; the others note themselves.
            const bool onlyCloses = [&] {
                // Looks up the expected action to see whether it has a handler that could leave a
                // note.
                for (const auto& a : k.actions)
                    if (a.title == expected) return !a.handler;
                return false;
            }();
            EXPECT_EQ(chosen, onlyCloses ? QStringList{} : QStringList{expected});
            testenv::deleteLaterNow();
        }
    }
}

TEST_F(QtAlertsTest, TheFocusedButtonShowsItsRingAndEnterPressesIt) {
    alerts.present(owner, alert("Delete Log", {noting("Delete"), noting("Cancel")}));
    ui::AlertDialog* dialog = alerts.shownAlert(&window);
    ASSERT_NE(dialog, nullptr);
    QPushButton* remove = button(dialog, "Delete");
    QPushButton* cancel = button(dialog, "Cancel");
    dialog->activateWindow();
    // QApplication::focusWidget only reports a widget of the active window, so the checks below
    // mean nothing until the dialog is active.
    ASSERT_TRUE(QTest::qWaitForWindowActive(dialog));
    EXPECT_EQ(QApplication::focusWidget(), remove);
    // Taken while Delete has the focus, to compare with the same button after Tab. A change in its
    // pixels is what counts, not a particular look.
    const QImage before = cancel->grab().toImage();
    QTest::keyClick(remove, Qt::Key_Tab);
    EXPECT_EQ(QApplication::focusWidget(), cancel);
    EXPECT_NE(cancel->grab().toImage(), before) << "the focus is not seen";
    // Enter now has to follow the focus to Cancel instead of pressing Delete, which had it at
    // first.
    press(dialog, Qt::Key_Return);
    EXPECT_EQ(chosen, QStringList{"Cancel"});
}

// While an alert shows, the window under it takes no click or key, but nothing modal blocks it: the
// window system's close (its title bar's button) is dropped for a window a modal one blocks.
TEST_F(QtAlertsTest, TheWindowUnderAnAlertTakesNoInputButCanBeClosed) {
    auto* under = new QPushButton("Under", owner);
    under->resize(200, 40);
    int pressed = 0;
    QObject::connect(under, &QPushButton::clicked, [&] { ++pressed; });
    QTest::mouseClick(under, Qt::LeftButton);
    // Shows that the button does take clicks before the alert, so that an unchanged count later
    // really means blocked input.
    ASSERT_EQ(pressed, 1);

    alerts.present(owner, alert("Camera problem", {noting("OK")}));
    ui::AlertDialog* dialog = alerts.shownAlert(&window);
    ASSERT_NE(dialog, nullptr);
    ASSERT_TRUE(dialog->isVisible());
    EXPECT_EQ(QGuiApplication::modalWindow(), nullptr) << "a modal alert keeps the window's close button from working";
    // Mouse and keyboard are both tried, since blocking one does not block the other. Space would
    // press a focused button.
    QTest::mouseClick(under, Qt::LeftButton);
    under->setFocus();
    QTest::keyClick(under, Qt::Key_Space);
    EXPECT_EQ(pressed, 1) << "the window under the alert took input";

    button(dialog, "OK")->click();
    EXPECT_EQ(chosen, QStringList{"OK"});
    // Clears away what the answered alert left for later deletion before the window is clicked
    // again.
    testenv::deleteLaterNow();
    QTest::mouseClick(under, Qt::LeftButton);
    EXPECT_EQ(pressed, 2) << "the window takes input again";
}

TEST_F(QtAlertsTest, AnAlertPresentedByAHandlerWaitsBehindThoseAlreadyWaiting) {
    // The handler calls back into the presenter while its own alert is being answered, so present
    // must cope with being entered at that point. "Translated" joins the end of the queue and
    // appears only after "Queued".
    alerts.present(owner, alert("Help", {{"Translate", ui::ActionStyle::standard, [this] {
                                               alerts.present(owner, alert("Translated", {noting("Close")}));
                                           }}}));
    alerts.present(owner, alert("Queued", {noting("OK")}));
    button(alerts.shownAlert(&window), "Translate")->click();
    EXPECT_EQ(alerts.shownAlert(&window)->windowTitle(), "Queued");
    button(alerts.shownAlert(&window), "OK")->click();
    EXPECT_EQ(alerts.shownAlert(&window)->windowTitle(), "Translated");
}

TEST_F(QtAlertsTest, AnOwnerGoneTakesItsAlertsWithoutRunningHandlers) {
    // A second owner in the same window shares its queue but not the fate of the first owner's
    // alerts.
    auto* other = new QWidget(&window);
    alerts.present(owner, alert("Shown", {noting("OK")}));
    alerts.present(owner, alert("Waiting", {noting("OK")}));
    alerts.present(other, alert("Other", {noting("OK")}));
    // A QPointer turns null when its dialog is deleted, so it can be checked afterwards where a
    // plain pointer would dangle.
    QPointer<ui::AlertDialog> shown = alerts.shownAlert(&window);

    // A deleted child is taken off its parent's list, so the window will not delete it again. The
    // fixture's pointer must not be used after this.
    delete owner;
    testenv::deleteLaterNow();
    EXPECT_TRUE(shown.isNull());
    ASSERT_NE(alerts.shownAlert(&window), nullptr);
    // Both the shown and the waiting alert of the deleted owner are dropped, so "Other" moves up
    // and the queue is empty.
    EXPECT_EQ(alerts.shownAlert(&window)->windowTitle(), "Other");
    EXPECT_EQ(alerts.waiting(&window), 0);
    EXPECT_TRUE(chosen.isEmpty());
}

TEST_F(QtAlertsTest, EachWindowHasItsOwnQueue) {
    // Serves as window and owner at once. It is destroyed at the end of the test body, before the
    // presenter and with its alert still showing.
    QWidget second;
    second.show();
    alerts.present(owner, alert("Here", {noting("OK")}));
    alerts.present(&second, alert("There", {noting("OK")}));
    ASSERT_NE(alerts.shownAlert(&window), nullptr);
    ASSERT_NE(alerts.shownAlert(&second), nullptr);
    EXPECT_EQ(alerts.shownAlert(&second)->windowTitle(), "There");
}

TEST_F(QtAlertsTest, TheMessageShowsStyledAndALongOneScrollsInsideTheWindow) {
    QString help;
    // 200 times 26 characters, 5200 in all, so that the text needs scrolling.
    for (int i = 0; i < 200; ++i) help += "Set the #distance# first. ";
    ui::StyledText message{help, ui::alertTextStyle(), {{8, 8}}};
    alerts.present(owner, {"Help", message, {noting("Close", ui::ActionStyle::cancel)}});
    ui::AlertDialog* dialog = alerts.shownAlert(&window);
    ASSERT_NE(dialog, nullptr);
    EXPECT_LE(dialog->sizeHint().height(), window.height());
    bool found = false;
    // Searching all labels keeps the check free of the dialog's layout. The emphasised range has
    // to arrive as bold in rich text.
    for (const QLabel* label : dialog->findChildren<QLabel*>())
        if (label->textFormat() == Qt::RichText && label->text().contains("<b>")) found = true;
    EXPECT_TRUE(found);
}

TEST(RecordingAlertPresenter, TapsTheShowingAlertByTitle) {
    ui::RecordingAlertPresenter alerts;
    QStringList ran;
    // Held by pointer so that this owner can be destroyed in the middle of the test, taking its
    // alert along.
    auto gone = std::make_unique<QWidget>();
    QWidget owner;
    alerts.present(gone.get(), {"Dropped", std::nullopt, {{"OK", ui::ActionStyle::standard, [&] { ran << "dropped"; }}}});
    alerts.present(&owner, {"Help", std::nullopt,
                            {{"Close", ui::ActionStyle::cancel, [&] { ran << "close"; }},
                             {"Translate", ui::ActionStyle::standard, [&] {
                                  ran << "translate";
                                  alerts.present(&owner, {"Translated", std::nullopt, {{"Close", ui::ActionStyle::standard, {}}}});
                              }}}});
    gone.reset();

    ASSERT_NE(alerts.showing(), nullptr);
    EXPECT_EQ(alerts.showing()->title, "Help");
    // "OK" belonged only to the dropped alert, so no button of that name is showing and nothing
    // runs.
    EXPECT_FALSE(alerts.tap("OK"));
    EXPECT_TRUE(alerts.tap("Translate"));
    EXPECT_EQ(ran, QStringList{"translate"});
    // The handler presented this alert during the tap, and it shows as soon as the tap returns.
    EXPECT_EQ(alerts.showing()->title, "Translated");
    // The action has an empty handler; the tap still counts and closes the alert.
    EXPECT_TRUE(alerts.tap("Close"));
    EXPECT_EQ(alerts.showing(), nullptr);
    EXPECT_FALSE(alerts.tap("Close"));
    // The record keeps all alerts in the order presented, the dropped one included, so index 1 is
    // "Help".
    ASSERT_EQ(alerts.presented().size(), 3u);
    EXPECT_EQ(alerts.presented()[1].chosen, "Translate");
    EXPECT_EQ(ran, QStringList{"translate"});
}

}  // namespace
