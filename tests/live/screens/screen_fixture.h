#pragma once
// A main window with the Live Speed screens registered under a stand-in Live Speed screen, fresh
// records, recorded alerts and shares, and the locale pinned.
#include <QCoreApplication>
#include <QImage>
#include <gtest/gtest.h>
#include <memory>
#include <string>

#include "app/shell/storyboard.h"
#include "platform/services/desktop_services.h"
#include "platform/store/user_defaults.h"
#include "platform/ui/main_window.h"
#include "platform/ui/navigator.h"
#include "platform/ui/recording_alert_presenter.h"
#include "platform/ui/scene_registry.h"
#include "live/screens/live_results.h"
#include "platform/ui/screen.h"

namespace livetest {

// A track of about 20 points along a fitted line, with a little scatter, and its result text.
live::LiveResults::Handover sampleMeasurement();

class ScreenTest : public testing::Test {
protected:
    ScreenTest();
    ~ScreenTest() override;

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

    ui::SceneRegistry registry = app::storyboard();
    std::unique_ptr<store::UserDefaults> defaults;
    ui::RecordingAlertPresenter alerts;
    services::RecordingShareSheet shares;
    std::unique_ptr<ui::MainWindow> window;
};

}  // namespace livetest
