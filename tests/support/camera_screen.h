#pragma once
// A screen that films with a test camera, shown on its own: the discovery that finds the fixture's
// camera, and the screen pushed over a blank root in a 1280 x 800 navigator.
#include <QApplication>
#include <functional>
#include <memory>
#include <utility>

#include "platform/capture/authorization.h"
#include "platform/capture/discovery.h"
#include "platform/ui/navigator.h"
#include "platform/ui/scene_registry.h"
#include "platform/ui/screen.h"

namespace testenv {

// The cases every camera screen's permission gate is tested with, and the alert each shows.
struct CameraGateCase {
    const char* name;
    capture::Authorization status;
    bool withCamera;
    const char* alert;  // none: the capture runs
};
inline constexpr CameraGateCase kCameraGateCases[] = {
    {"denied", capture::Authorization::denied, true, "Camera access denied"},
    {"no camera", capture::Authorization::authorized, false, "Camera setup failed"},
    {"authorised", capture::Authorization::authorized, true, nullptr},
};

// Finds the camera `camera` holds when the screen asks, so a fixture may replace it between screens.
template <typename C>
std::function<capture::DiscoveredCameras()> findsCamera(const std::shared_ptr<C>& camera) {
    return [&camera] {
        capture::DiscoveredCameras found;
        found.cameras.push_back(camera);
        return found;
    };
}

// Makes a fresh navigator in `navigator`, pushes the screen made from `args` over a blank root, shows
// it and lets its first events run.
template <typename S, typename... Args>
S* showScreen(std::unique_ptr<ui::Navigator>& navigator, ui::SceneRegistry& registry, Args&&... args) {
    navigator = std::make_unique<ui::Navigator>(registry);
    navigator->resize(1280, 800);
    navigator->setRoot(new ui::Screen);
    auto* screen = new S(std::forward<Args>(args)...);
    navigator->push(screen);
    navigator->show();
    QApplication::processEvents();
    return screen;
}

}  // namespace testenv
