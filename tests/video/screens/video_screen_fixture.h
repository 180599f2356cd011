#pragma once
// A main window with the video mode's screens registered over a stand-in main menu, a stand-in
// analysis screen that keeps what it was handed, fresh records, recorded alerts and shares, and
// the locale pinned.
#include <QCoreApplication>
#include <gtest/gtest.h>
#include <filesystem>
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
#include "video/movie_handover.h"

namespace videotest {

// Stands in for the analysis screen: it keeps the movie it was handed.
class StandInAnalysis final : public ui::Screen {
public:
    using Handover = video::MovieHandover;
    void setHandover(const Handover& h) { handover = h; }
    Handover handover;
};

class VideoScreenTest : public testing::Test {
protected:
    VideoScreenTest();
    ~VideoScreenTest() override;

    static void settle();
    ui::Navigator* navigator() const { return window->navigator(); }
    ui::Screen* root() const { return navigator()->screens().front(); }
    template <typename S>
    S* top() const {
        return dynamic_cast<S*>(navigator()->top());
    }
    // Pushes the screen over the stand-in menu and lets its hooks run.
    template <typename S>
    S* push(S* screen) {
        navigator()->push(screen);
        settle();
        return screen;
    }
    // Saves an offscreen picture of the window as `name` in $SCREENSHOT_DIR, when that is set.
    void grab(const std::string& name) const;
    // The alert titles presented so far, oldest first.
    std::vector<std::string> alertTitles() const;

    std::filesystem::path dir;  // this test's own folder
    ui::SceneRegistry registry = app::storyboard();
    std::unique_ptr<store::UserDefaults> defaults;
    ui::RecordingAlertPresenter alerts;
    services::RecordingShareSheet shares;
    std::unique_ptr<ui::MainWindow> window;
};

}  // namespace videotest
