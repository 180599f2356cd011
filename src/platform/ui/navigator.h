#pragma once
// A stack of screens: the top one is shown, under the navigation bar. Pushing loads the new
// screen first (its hand-over, if any, is already set), then runs the appearance hooks:
//   new.viewDidLoad, old.viewWillDisappear, new.viewWillAppear, old.viewDidDisappear, new.viewDidAppear
// Popping runs the popped screen's sheets' and its own disappear hooks, the uncovered screen's
// appear hooks, and deletes the popped screen later (deleteLater).
// A push or pop asked for from inside a hook runs as soon as the current one has finished.
// Keys: Escape and Alt+Left are the top screen's back action; Space presses its main action and
// Enter its focused button when the focused control does not take the key. The screen that comes
// on top gets the focus (its main action first).
#include <QPointer>
#include <QWidget>
#include <any>
#include <deque>
#include <functional>
#include <string>
#include <vector>

#include "platform/ui/scene_registry.h"
#include "platform/ui/screen.h"

class QKeyEvent;
class QStackedWidget;

namespace ui {

class NavigationBar;

class Navigator final : public QWidget {
    Q_OBJECT
public:
    explicit Navigator(SceneRegistry& registry = SceneRegistry::shared(), QWidget* parent = nullptr);
    ~Navigator() override;

    SceneRegistry& registry() const { return registry_; }

    // Replaces the whole stack by `root` (the navigator takes it).
    void setRoot(Screen* root);
    // The same with the named scene; false (with a log line) when it is not registered yet.
    bool setRootScene(const std::string& name);

    void push(Screen* screen);  // the navigator takes the screen
    void pop();                 // the root stays
    void popScreen(Screen* screen);  // pops only if `screen` is the top when the pop runs
    void popToRoot();

    // Starts an identified transition from `source`: makes the destination scene, sets its
    // hand-over and pushes it. Returns the new screen, or null with a log line when the
    // identifier is unknown, the source is not that transition's source, the destination is not
    // registered yet, or the hand-over is not of the destination's type.
    Screen* performTransition(const std::string& identifier, Screen* source, std::any handover = {});
    // Opens a scene that takes no hand-over on top of `source` (transitions without identifier).
    Screen* showScene(const std::string& name, Screen* source);

    Screen* top() const;
    int depth() const;
    std::vector<Screen*> screens() const;  // root first

    void setNavigationBarHidden(bool hidden);
    bool isNavigationBarHidden() const;
    void setNavigationBarColours(const QColor& bar, const QColor& text);
    NavigationBar* navigationBar() const { return bar_; }

    // Space and Enter for the top screen; true when the key was taken. The window calls it too, for
    // keys pressed while nothing has the focus.
    bool handleKey(QKeyEvent* event);

protected:
    void keyPressEvent(QKeyEvent* event) override;

private:
    void focusTop();
    void run(std::function<void()> step);
    void doPush(Screen* screen);
    void doPopTo(size_t keep);
    void replaceStack(Screen* root);
    void adopt(Screen* screen);
    void prune();
    void updateBar();
    static void retire(Screen* screen);

    SceneRegistry& registry_;
    NavigationBar* bar_;
    QStackedWidget* stack_;
    std::vector<QPointer<Screen>> screens_;
    bool busy_ = false;
    std::deque<std::function<void()>> pending_;
};

}  // namespace ui
