/*
 * Keeps the screens as guarded pointers in screens_, root first, and shows the top one through a
 * QStackedWidget under the bar. Changes to the stack are wrapped as steps and handed to run, which
 * executes them one after another, so a hook that asks for a push or pop cannot cut into the
 * change that called it. A step drops dead entries, runs the appearance hooks around the change of
 * stack, then refreshes the bar and the focus. Screens taken off are retired last and deleted from
 * the event loop.
 */
#include "platform/ui/navigator.h"

#include <QApplication>
#include <QKeyEvent>
#include <QShortcut>
#include <QStackedWidget>
#include <QVBoxLayout>
#include <algorithm>

#include "platform/core/log.h"
#include "platform/ui/navigation_bar.h"

namespace ui {
namespace {

std::string nameOf(const Screen* screen) {
    if (screen == nullptr) return "no screen";
    return screen->sceneName().empty() ? std::string("an unnamed screen") : "\"" + screen->sceneName() + "\"";
}

// Visibility is asked relative to the screen, so a control counts even while the window itself is
// not shown yet. The screen is excluded because it is focusTop's last resort, not one of its
// candidates.
bool canTakeFocus(const QWidget* widget, const Screen* screen) {
    return widget != nullptr && widget != screen && widget->isEnabled() && widget->isVisibleTo(screen) &&
           (widget->focusPolicy() & Qt::TabFocus) != 0;
}

}  // namespace

Navigator::Navigator(SceneRegistry& registry, QWidget* parent)
    : QWidget(parent), registry_(registry), bar_(new NavigationBar), stack_(new QStackedWidget) {
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    layout->addWidget(bar_);
    layout->addWidget(stack_, 1);
    // The top screen is looked up at the moment of the press, so the button and both shortcuts
    // follow the stack without being reconnected.
    auto back = [this] {
        if (Screen* screen = top()) screen->backAction();
    };
    connect(bar_, &NavigationBar::backClicked, this, back);
    // Shortcuts, so a focused button or field cannot swallow them (a button moves the focus on Left).
    for (const QKeySequence& keys : {QKeySequence(Qt::Key_Escape), QKeySequence(Qt::ALT | Qt::Key_Left)}) {
        auto* shortcut = new QShortcut(keys, this);
        shortcut->setContext(Qt::WindowShortcut);
        connect(shortcut, &QShortcut::activated, this, back);
    }
}

Navigator::~Navigator() {
    // Screens go top first, and none of them reaches this half-destroyed navigator any more.
    busy_ = true;
    pending_.clear();
    // The links are cut in a pass of their own, before the first deletion, so a screen's
    // destructor cannot get here through itself or another screen on the stack.
    for (auto it = screens_.rbegin(); it != screens_.rend(); ++it)
        if (Screen* screen = it->data()) screen->navigator_ = nullptr;
    // An entry whose screen went with an earlier deletion reads as null, and deleting null does
    // nothing. Screens adopted but not yet pushed are children of stack_ and go with it.
    for (auto it = screens_.rbegin(); it != screens_.rend(); ++it) delete it->data();
}

void Navigator::setRoot(Screen* root) {
    if (root == nullptr) return;
    adopt(root);
    // The step may run later, after hooks that could delete the screen, so it holds a guarded
    // pointer and does nothing if that has become null.
    QPointer<Screen> p(root);
    run([this, p] {
        if (!p.isNull()) replaceStack(p.data());
    });
}

bool Navigator::setRootScene(const std::string& name) {
    Screen* root = registry_.instantiate(name);
    if (root == nullptr) return false;
    setRoot(root);
    return true;
}

void Navigator::push(Screen* screen) {
    if (screen == nullptr) return;
    if (std::find(screens_.begin(), screens_.end(), screen) != screens_.end()) {
        qlog::line("navigator: " + nameOf(screen) + " is on the stack already; not pushed again");
        return;
    }
    adopt(screen);
    QPointer<Screen> p(screen);
    run([this, p] {
        if (!p.isNull()) doPush(p.data());
    });
}

void Navigator::pop() {
    // The size is checked inside the step, because steps queued earlier may change it. Dead
    // entries must go first, or they would count as screens: with three live ones this keeps two.
    run([this] {
        prune();
        if (screens_.size() > 1) doPopTo(screens_.size() - 1);
    });
}

void Navigator::popScreen(Screen* screen) {
    QPointer<Screen> p(screen);
    run([this, p] {
        prune();
        if (!p.isNull() && screens_.size() > 1 && top() == p.data()) doPopTo(screens_.size() - 1);
    });
}

void Navigator::popToRoot() {
    run([this] {
        prune();
        if (screens_.size() > 1) doPopTo(1);
    });
}

// The checks run before anything is created, so a refused transition leaves no stray screen
// behind. When called from inside a hook, the returned screen is merely queued: it exists, but is
// not on the stack until the running step ends.
Screen* Navigator::performTransition(const std::string& identifier, Screen* source, std::any handover) {
    const SceneTransition* t = registry_.transition(identifier);
    if (t == nullptr) {
        qlog::line("navigator: no transition is called \"" + identifier + "\"; staying on " + nameOf(source));
        return nullptr;
    }
    if (source == nullptr || source->navigator() != this) {
        qlog::line("navigator: transition \"" + identifier +
                   "\" started from a screen that is not on this stack; ignored");
        return nullptr;
    }
    // A source without a scene name cannot be compared and passes.
    if (!source->sceneName().empty() && source->sceneName() != t->source) {
        qlog::line("navigator: transition \"" + identifier + "\" starts from \"" + t->source + "\", not from " +
                   nameOf(source) + "; ignored");
        return nullptr;
    }
    if (!registry_.isRegistered(t->destination)) {
        qlog::line("navigator: transition \"" + identifier + "\" leads to \"" + t->destination +
                   "\", which is not built yet; staying on " + nameOf(source));
        return nullptr;
    }
    // The hand-over is given at creation, ahead of the push, because doPush loads the screen and
    // loading may need it.
    Screen* destination = registry_.instantiate(t->destination, handover);
    if (destination != nullptr) push(destination);
    return destination;
}

Screen* Navigator::showScene(const std::string& name, Screen* source) {
    if (source == nullptr || source->navigator() != this) {
        qlog::line("navigator: scene \"" + name + "\" asked for by a screen that is not on this stack; ignored");
        return nullptr;
    }
    Screen* destination = registry_.instantiate(name);
    if (destination != nullptr) push(destination);
    return destination;
}

// Skips entries whose screen has been deleted but which prune has not removed yet, so it can be
// asked between steps.
Screen* Navigator::top() const {
    for (auto it = screens_.rbegin(); it != screens_.rend(); ++it)
        if (!it->isNull()) return it->data();
    return nullptr;
}

int Navigator::depth() const { return static_cast<int>(screens().size()); }

std::vector<Screen*> Navigator::screens() const {
    std::vector<Screen*> out;
    for (const auto& p : screens_)
        if (!p.isNull()) out.push_back(p.data());
    return out;
}

void Navigator::setNavigationBarHidden(bool hidden) { bar_->setHidden(hidden); }

bool Navigator::isNavigationBarHidden() const { return bar_->isHidden(); }

void Navigator::setNavigationBarColours(const QColor& bar, const QColor& text) { bar_->setColours(bar, text); }

// Auto-repeat is refused so that holding the key down does not click again and again.
bool Navigator::handleKey(QKeyEvent* event) {
    Screen* screen = top();
    if (screen == nullptr || event->isAutoRepeat() || event->modifiers() != Qt::NoModifier) return false;
    QAbstractButton* button = nullptr;
    if (event->key() == Qt::Key_Space) {
        button = screen->mainAction();
    } else if (event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter) {
        // A plain button outside a dialog does not answer Enter by itself.
        button = qobject_cast<QAbstractButton*>(QApplication::focusWidget());
        // The focus widget belongs to the whole application, so a button outside the top screen
        // must not be pressed from here.
        if (button != nullptr && !screen->isAncestorOf(button)) button = nullptr;
    }
    if (button == nullptr || !button->isEnabled() || !button->isVisible()) return false;
    // The click runs its slots at once and may pop this screen, so neither the screen nor the
    // button is touched after it.
    button->click();
    event->accept();
    return true;
}

void Navigator::keyPressEvent(QKeyEvent* event) {
    if (!handleKey(event)) QWidget::keyPressEvent(event);
}

void Navigator::focusTop() {
    Screen* screen = top();
    if (screen == nullptr) return;
    // The main action first, so Space starts and stops however the screen was reached; else what
    // had the focus there before, else the first control that takes it.
    QWidget* target = screen->mainAction();
    if (!canTakeFocus(target, screen)) target = screen->focusWidget();
    if (!canTakeFocus(target, screen)) {
        target = nullptr;
        // The focus chain is a ring through the whole window: the walk ends on coming back to the
        // screen or on leaving its descendants. With nothing found, the screen itself gets the
        // focus.
        for (QWidget* w = screen->nextInFocusChain(); w != nullptr && w != screen; w = w->nextInFocusChain()) {
            if (!screen->isAncestorOf(w)) break;
            if (canTakeFocus(w, screen)) {
                target = w;
                break;
            }
        }
    }
    (target != nullptr ? target : static_cast<QWidget*>(screen))->setFocus(Qt::OtherFocusReason);
}

// With busy_ set the step is queued and run returns before it has happened, so callers must not
// expect the stack to have changed. For example, a pop asked for in viewWillAppear during a push
// runs after that push's viewDidAppear.
void Navigator::run(std::function<void()> step) {
    if (busy_) {
        pending_.push_back(std::move(step));
        return;
    }
    busy_ = true;
    step();
    while (!pending_.empty()) {
        // Taken out of the queue before it is called, since the step may append further steps to
        // pending_.
        auto next = std::move(pending_.front());
        pending_.pop_front();
        next();
    }
    busy_ = false;
}

// A hook may delete either screen, so both are held by guarded pointers and checked again after
// hooks have run.
void Navigator::doPush(Screen* screen) {
    prune();
    QPointer<Screen> old = top();
    QPointer<Screen> fresh = screen;
    // Set before loading, so that the screen can already reach its navigator from its load hook.
    fresh->navigator_ = this;
    fresh->loadIfNeeded();
    if (!old.isNull()) old->viewWillDisappear();
    if (fresh.isNull()) return;
    fresh->viewWillAppear();
    if (fresh.isNull()) return;
    // Until this line top() still gives the old screen, also to the hooks above. updateBar and
    // focusTop read screens_, so they have to come after it.
    screens_.push_back(fresh);
    stack_->addWidget(fresh);
    stack_->setCurrentWidget(fresh);
    updateBar();
    focusTop();
    if (!old.isNull()) old->viewDidDisappear();
    if (!fresh.isNull()) fresh->viewDidAppear();
}

// Needs 1 <= keep < screens_.size(), which the callers ensure after pruning. With four screens and
// keep 1, entries 1 to 3 are removed and entry 0 is uncovered; of the removed ones just the top,
// entry 3, gets the disappear hooks, while the two between are closed without them.
void Navigator::doPopTo(size_t keep) {
    std::vector<QPointer<Screen>> removed(screens_.begin() + static_cast<std::ptrdiff_t>(keep), screens_.end());
    QPointer<Screen> leaving = screens_.back();
    QPointer<Screen> uncovered = screens_[keep - 1];
    // Sheets close with their owners, before the owners leave.
    for (auto it = removed.rbegin(); it != removed.rend(); ++it)
        if (!it->isNull()) (*it)->dismissSheet();
    if (!leaving.isNull()) leaving->viewWillDisappear();
    if (!uncovered.isNull()) uncovered->viewWillAppear();
    // Shortened after the "will" hooks, which therefore still see the leaving screen as the top.
    screens_.resize(keep);
    if (!uncovered.isNull()) stack_->setCurrentWidget(uncovered);
    updateBar();
    focusTop();
    if (!leaving.isNull()) leaving->viewDidDisappear();
    if (!uncovered.isNull()) uncovered->viewDidAppear();
    // Retired at the very end, so the leaving screen is still alive and linked to the navigator in
    // its viewDidDisappear.
    for (auto& p : removed)
        if (!p.isNull()) retire(p.data());
}

void Navigator::replaceStack(Screen* root) {
    prune();
    std::vector<QPointer<Screen>> removed = screens_;
    QPointer<Screen> old = top();
    QPointer<Screen> fresh = root;
    for (auto it = removed.rbegin(); it != removed.rend(); ++it)
        if (!it->isNull()) (*it)->dismissSheet();
    fresh->navigator_ = this;
    fresh->loadIfNeeded();
    if (!old.isNull()) old->viewWillDisappear();
    if (!fresh.isNull()) fresh->viewWillAppear();
    screens_.clear();
    // If the new root was deleted by a hook, the stack ends up empty and the bar's title blank,
    // but the old screens are still retired below.
    if (!fresh.isNull()) {
        screens_.push_back(fresh);
        stack_->addWidget(fresh);
        stack_->setCurrentWidget(fresh);
    }
    updateBar();
    focusTop();
    if (!old.isNull()) old->viewDidDisappear();
    if (!fresh.isNull()) fresh->viewDidAppear();
    for (auto& p : removed)
        if (!p.isNull()) retire(p.data());
}

void Navigator::adopt(Screen* screen) {
    // Owned by the navigator from now on, hidden until it is pushed.
    if (screen->parent() != stack_) screen->setParent(stack_);
    // A changed title refreshes the bar whether the screen is on top or right beneath, where it
    // names the back button. The unique connection keeps a second adoption from doubling the
    // updates.
    connect(screen, &QWidget::windowTitleChanged, this, &Navigator::updateBar, Qt::UniqueConnection);
}

// A deleted screen leaves a null entry behind, which would upset the sizes and indices that the
// steps work with.
void Navigator::prune() {
    std::erase_if(screens_, [](const QPointer<Screen>& p) { return p.isNull(); });
}

void Navigator::updateBar() {
    const std::vector<Screen*> live = screens();
    bar_->setTitle(live.empty() ? QString() : live.back()->windowTitle());
    QString back;
    if (live.size() > 1) {
        back = live[live.size() - 2]->windowTitle();
        // An empty text would hide the back button, so an untitled screen gets "Back" too.
        // "Introduction", with 12 characters, is kept; "Configuration", with 13, is replaced.
        if (back.isEmpty() || back.size() > 12) back = QStringLiteral("Back");
    }
    bar_->setBackTitle(back);
}

// removeWidget takes the page out without deleting it. The deletion is deferred because the pop
// may have been started by the screen's own code, which is still running.
void Navigator::retire(Screen* screen) {
    if (auto* stack = qobject_cast<QStackedWidget*>(screen->parentWidget())) stack->removeWidget(screen);
    screen->navigator_ = nullptr;
    screen->hide();
    screen->deleteLater();
}

}  // namespace ui
