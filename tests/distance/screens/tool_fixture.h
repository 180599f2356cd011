#pragma once
// A 1280 x 800 main window with the distance tools registered under a stand-in start screen,
// fresh records, recorded alerts, the locale pinned, and the tools' services replaced: a
// synthetic camera (or none), granted camera access, a tilt source the test feeds by hand and
// a fixed wall clock.
#include <QCoreApplication>
#include <gtest/gtest.h>
#include <functional>
#include <memory>
#include <string>

#include "app/shell/storyboard.h"
#include "distance/screens/tool_services.h"
#include "fakes/capture/fake_camera_access.h"
#include "fakes/capture/synthetic_camera.h"
#include "platform/store/user_defaults.h"
#include "platform/ui/main_window.h"
#include "platform/ui/navigator.h"
#include "platform/ui/recording_alert_presenter.h"
#include "platform/ui/scene_registry.h"

namespace distancetest {

inline constexpr double kNow = 1.8e9;  // the tools' wall clock

class ToolTest : public testing::Test {
protected:
    explicit ToolTest(bool withCamera = true);
    ~ToolTest() override;

    static void settle();
    // Runs the event loop until `done` or 10 s have passed; false on time-out.
    static bool processUntil(const std::function<bool()>& done);
    ui::Navigator* navigator() const { return window->navigator(); }
    template <typename S>
    S* open(const std::string& scene) {
        auto* screen = dynamic_cast<S*>(navigator()->showScene(scene, navigator()->top()));
        settle();
        return screen;
    }
    template <typename S>
    S* top() const {
        return dynamic_cast<S*>(navigator()->top());
    }
    // Live Speed's distance in metres from the stored record; 0 when it has none.
    double liveMetres() const;
    // Saves an offscreen picture of the window as `name` in $SCREENSHOT_DIR, when that is set.
    void grab(const std::string& name) const;

    ui::SceneRegistry registry = app::storyboard();
    std::unique_ptr<store::UserDefaults> defaults;
    ui::RecordingAlertPresenter alerts;
    capture::FakeCameraAccess access;
    std::shared_ptr<capture::SyntheticCamera> camera;
    distance::ToolServices services;
    std::unique_ptr<ui::MainWindow> window;
};

}  // namespace distancetest
