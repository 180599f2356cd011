#pragma once
// One screen of the program: a widget with a load hook that runs once, before it is first shown,
// and appearance hooks around every time it comes on or leaves the screen. A screen lives on a
// Navigator's stack or in a sheet presented by another screen.
#include <QAbstractButton>
#include <QPointer>
#include <QWidget>
#include <any>
#include <functional>
#include <string>

namespace ui {

class Navigator;
class SheetWindow;

class Screen : public QWidget {
    Q_OBJECT
public:
    explicit Screen(QWidget* parent = nullptr);
    ~Screen() override;

    // The stack the screen is on; null before it is pushed and once it has been popped.
    Navigator* navigator() const;
    // The scene name when the screen was made from the scene registry, else empty.
    const std::string& sceneName() const { return sceneName_; }

    bool isLoaded() const { return loaded_; }
    // Runs viewDidLoad unless it has run. The navigator and sheets call it before showing the screen.
    void loadIfNeeded();

    // Starts the identified transition from this screen (see Navigator::performTransition).
    Screen* performTransition(const std::string& identifier, std::any handover = {});
    // Opens the named scene on top of this one (transitions that have no identifier).
    Screen* showScene(const std::string& name);
    // Pops this screen if it is the top of its stack when the pop runs; otherwise nothing.
    void popSelf();

    // Presents `sheet` modally over this screen's window; this screen owns it, and it closes when
    // this screen is popped or destroyed. A screen presents one sheet at a time.
    void presentSheet(Screen* sheet);
    // Closes the sheet this screen presents (its own sheets first), then calls `done`.
    void dismissSheet(std::function<void()> done = {});
    Screen* presentedSheet() const { return presented_.data(); }
    Screen* presentingScreen() const { return presenting_.data(); }

    // The navigation bar's back button; pops this screen unless a screen does more.
    virtual void backAction();

    // The button of the screen's main action (START / STOP on a measuring screen), or null. Space
    // presses it when the focused control does not take the key, and it has the focus whenever the
    // screen comes on top.
    void setMainAction(QAbstractButton* button) { mainAction_ = button; }
    QAbstractButton* mainAction() const { return mainAction_.data(); }

protected:
    virtual void viewDidLoad() {}
    virtual void viewWillAppear() {}
    virtual void viewDidAppear() {}
    virtual void viewWillDisappear() {}
    virtual void viewDidDisappear() {}

private:
    friend class Navigator;
    friend class SceneRegistry;

    void closeSheetWindow();

    QPointer<Navigator> navigator_;
    std::string sceneName_;
    bool loaded_ = false;
    QPointer<Screen> presented_;
    QPointer<Screen> presenting_;
    QPointer<SheetWindow> sheetWindow_;
    QPointer<QAbstractButton> mainAction_;
};

}  // namespace ui
