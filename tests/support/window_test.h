#pragma once
// A main window for the screens' tests, over the program-wide services every screen reaches for,
// replaced for the one test and put back after it: records in a fresh folder of the test's own,
// alerts and shares recorded instead of shown, the locale pinned to en_US. A fixture registers its
// scenes over the storyboard in `registry`, then opens the window on one of them.
#include <QCoreApplication>
#include <QSize>
#include <gtest/gtest.h>
#include <filesystem>
#include <functional>
#include <memory>
#include <string>

#include "app/shell/storyboard.h"
#include "platform/services/desktop_services.h"
#include "platform/store/user_defaults.h"
#include "platform/ui/main_window.h"
#include "platform/ui/navigator.h"
#include "platform/ui/recording_alert_presenter.h"
#include "platform/ui/scene_registry.h"
#include "platform/ui/screen.h"

namespace testenv {

class WindowTest : public testing::Test {
protected:
    // `wallClock`: the program's clock; empty for the system's.
    explicit WindowTest(std::function<double()> wallClock = {});
    ~WindowTest() override;

    // Shows the window, `size` large when one is given, with the scene `rootScene` at its root.
    void openWindow(const std::string& rootScene, QSize size = {});
    // Closes the window and runs what its screens left behind; called before the services go back,
    // so a fixture that replaces more calls it before it puts its own back.
    void closeWindow();

    // Runs what the main queue and the event loop have due.
    static void settle();
    ui::Navigator* navigator() const { return window->navigator(); }
    ui::Screen* root() const { return navigator()->screens().front(); }
    template <typename S>
    S* top() const {
        return dynamic_cast<S*>(navigator()->top());
    }
    // Saves an offscreen picture of the window as `name` in $SCREENSHOT_DIR, when that is set.
    void grab(const std::string& name) const;

    std::filesystem::path dir;  // this test's own folder
    std::unique_ptr<store::UserDefaults> defaults;
    ui::RecordingAlertPresenter alerts;
    services::RecordingShareSheet shares;
    ui::SceneRegistry registry = app::storyboard();
    std::unique_ptr<ui::MainWindow> window;
};

}  // namespace testenv
