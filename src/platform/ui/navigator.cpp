#include "platform/ui/navigator.h"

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

}  // namespace

Navigator::Navigator(SceneRegistry& registry, QWidget* parent)
    : QWidget(parent), registry_(registry), bar_(new NavigationBar), stack_(new QStackedWidget) {
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    layout->addWidget(bar_);
    layout->addWidget(stack_, 1);
    connect(bar_, &NavigationBar::backClicked, this, [this] {
        if (Screen* screen = top()) screen->backAction();
    });
}

Navigator::~Navigator() {
    // Screens go top first, and none of them reaches this half-destroyed navigator any more.
    busy_ = true;
    pending_.clear();
    for (auto it = screens_.rbegin(); it != screens_.rend(); ++it)
        if (Screen* screen = it->data()) screen->navigator_ = nullptr;
    for (auto it = screens_.rbegin(); it != screens_.rend(); ++it) delete it->data();
}

void Navigator::setRoot(Screen* root) {
    if (root == nullptr) return;
    adopt(root);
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

void Navigator::run(std::function<void()> step) {
    if (busy_) {
        pending_.push_back(std::move(step));
        return;
    }
    busy_ = true;
    step();
    while (!pending_.empty()) {
        auto next = std::move(pending_.front());
        pending_.pop_front();
        next();
    }
    busy_ = false;
}

void Navigator::doPush(Screen* screen) {
    prune();
    QPointer<Screen> old = top();
    QPointer<Screen> fresh = screen;
    fresh->navigator_ = this;
    fresh->loadIfNeeded();
    if (!old.isNull()) old->viewWillDisappear();
    if (fresh.isNull()) return;
    fresh->viewWillAppear();
    if (fresh.isNull()) return;
    screens_.push_back(fresh);
    stack_->addWidget(fresh);
    stack_->setCurrentWidget(fresh);
    updateBar();
    if (!old.isNull()) old->viewDidDisappear();
    if (!fresh.isNull()) fresh->viewDidAppear();
}

void Navigator::doPopTo(size_t keep) {
    std::vector<QPointer<Screen>> removed(screens_.begin() + static_cast<std::ptrdiff_t>(keep), screens_.end());
    QPointer<Screen> leaving = screens_.back();
    QPointer<Screen> uncovered = screens_[keep - 1];
    // Sheets close with their owners, before the owners leave.
    for (auto it = removed.rbegin(); it != removed.rend(); ++it)
        if (!it->isNull()) (*it)->dismissSheet();
    if (!leaving.isNull()) leaving->viewWillDisappear();
    if (!uncovered.isNull()) uncovered->viewWillAppear();
    screens_.resize(keep);
    if (!uncovered.isNull()) stack_->setCurrentWidget(uncovered);
    updateBar();
    if (!leaving.isNull()) leaving->viewDidDisappear();
    if (!uncovered.isNull()) uncovered->viewDidAppear();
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
    if (!fresh.isNull()) {
        screens_.push_back(fresh);
        stack_->addWidget(fresh);
        stack_->setCurrentWidget(fresh);
    }
    updateBar();
    if (!old.isNull()) old->viewDidDisappear();
    if (!fresh.isNull()) fresh->viewDidAppear();
    for (auto& p : removed)
        if (!p.isNull()) retire(p.data());
}

void Navigator::adopt(Screen* screen) {
    // Owned by the navigator from now on, hidden until it is pushed.
    if (screen->parent() != stack_) screen->setParent(stack_);
    connect(screen, &QWidget::windowTitleChanged, this, &Navigator::updateBar, Qt::UniqueConnection);
}

void Navigator::prune() {
    std::erase_if(screens_, [](const QPointer<Screen>& p) { return p.isNull(); });
}

void Navigator::updateBar() {
    const std::vector<Screen*> live = screens();
    bar_->setTitle(live.empty() ? QString() : live.back()->windowTitle());
    QString back;
    if (live.size() > 1) {
        back = live[live.size() - 2]->windowTitle();
        if (back.isEmpty() || back.size() > 12) back = QStringLiteral("Back");
    }
    bar_->setBackTitle(back);
}

void Navigator::retire(Screen* screen) {
    if (auto* stack = qobject_cast<QStackedWidget*>(screen->parentWidget())) stack->removeWidget(screen);
    screen->navigator_ = nullptr;
    screen->hide();
    screen->deleteLater();
}

}  // namespace ui
