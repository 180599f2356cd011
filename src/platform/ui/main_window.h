#pragma once
// The program's window. It stands for the device's screen: its logical size (points = Qt logical
// pixels) is the "screen bounds" the screens lay themselves out by, and its short side decides the
// idiom. It holds the navigator.
#include <QMainWindow>
#include <QSize>

#include "platform/ui/scene_registry.h"

namespace ui {

class Navigator;

enum class Idiom { phone, pad };

// "pad" when the short side is at least 768 points, else "phone".
Idiom idiomFor(QSize bounds);

class MainWindow final : public QMainWindow {
    Q_OBJECT
public:
    // Landscape, with room for a 1280 x 720 camera picture at full scale below the navigation bar.
    static constexpr QSize defaultSize{1280, 800};

    explicit MainWindow(SceneRegistry& registry = SceneRegistry::shared(), QWidget* parent = nullptr);
    ~MainWindow() override;

    Navigator* navigator() const { return navigator_; }
    QSize screenBounds() const { return size(); }
    Idiom idiom() const { return idiomFor(screenBounds()); }

    // The most recently made window that still exists, or null.
    static MainWindow* current();

protected:
    // Keys pressed while no control has the focus still reach the top screen.
    void keyPressEvent(QKeyEvent* event) override;

private:
    Navigator* navigator_;
};

// The bounds and idiom of the current main window; without one, those of the default size.
QSize screenBounds();
Idiom idiom();

}  // namespace ui
