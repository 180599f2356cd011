#pragma once
// A 1280 x 800 main window with the distance tools registered under a stand-in start screen,
// fresh records, recorded alerts, the locale pinned, and the tools' services replaced: a
// synthetic camera (or none), granted camera access, a tilt source the test feeds by hand and
// a fixed wall clock.
#include <functional>
#include <memory>
#include <string>

#include "distance/screens/tool_services.h"
#include "fakes/capture/fake_camera_access.h"
#include "fakes/capture/synthetic_camera.h"
#include "support/window_test.h"

namespace distancetest {

inline constexpr double kNow = 1.8e9;  // the tools' wall clock

class ToolTest : public testenv::WindowTest {
protected:
    explicit ToolTest(bool withCamera = true);
    ~ToolTest() override;

    // Runs the event loop until `done` or 60 s have passed; false on time-out.
    static bool processUntil(const std::function<bool()>& done);
    template <typename S>
    S* open(const std::string& scene) {
        auto* screen = dynamic_cast<S*>(navigator()->showScene(scene, navigator()->top()));
        settle();
        return screen;
    }
    // Live Speed's distance in metres from the stored record; 0 when it has none.
    double liveMetres() const;

    capture::FakeCameraAccess access;
    std::shared_ptr<capture::SyntheticCamera> camera;
    distance::ToolServices services;
};

}  // namespace distancetest
