/*
 * Sets up a distance-tool test and takes it down again. The constructor seeds the stored defaults,
 * fills `services` with replacements and passes its address to the tools before it registers the
 * scenes and opens the window. A test then waits with processUntil and can read the stored
 * distance with liveMetres.
 */
#include "tool_fixture.h"

#include <QElapsedTimer>

#include "distance/screens/register_scenes.h"
#include "kit/dist_dict.h"
#include "platform/services/motion_source.h"
#include "platform/services/position_source.h"

namespace distancetest {

namespace {

class StandInMenu final : public ui::Screen {};

// Delivers nothing by itself: the tests hand samples to the screen.
class HandFedMotion final : public services::MotionSource {
public:
    services::MotionKind kind() const override { return services::MotionKind::gravity; }
    std::string describe() const override { return "hand-fed"; }
    std::optional<services::MotionSample> read() override { return std::nullopt; }
};

}  // namespace

ToolTest::ToolTest(bool withCamera) : WindowTest([] { return kNow; }) {
    // The one-time hints have been seen.
    defaults->set("firstClino", store::Value(true));
    defaults->set("firstStadio", store::Value(true));
    defaults->set("mapNum", store::Value(int64_t(5)));

    if (withCamera) {
        capture::SyntheticScene scene;
        scene.lossless = false;
        scene.fieldOfView = 60;
        camera = capture::SyntheticCamera::make(scene);
    }
    // The lambda shares ownership of the camera. With no camera the pointer is null and the search
    // returns an empty list.
    services.discoverCameras = [cam = camera] {
        capture::DiscoveredCameras found;
        if (cam) found.cameras.push_back(cam);
        return found;
    };
    services.cameraAccess = &access;
    services.motion = [] { return std::make_unique<HandFedMotion>(); };
    services.position = [] { return std::unique_ptr<services::PositionSource>(); };
    services.positionPatience = 1e6;  // the map's "no position" alert only where a test asks for it
    services.wallClock = [] { return kNow; };
    distance::setToolServices(&services);

    registry.registerScene<StandInMenu>("mainMenu");
    distance::registerDistanceScenes(registry);
    openWindow("mainMenu", {1280, 800});
}

ToolTest::~ToolTest() {
    // The window closes while the services are still registered; the pointer is cleared afterwards
    // because `services` is a member and dies with the fixture.
    closeWindow();
    distance::setToolServices(nullptr);
}

bool ToolTest::processUntil(const std::function<bool()>& done) {
    QElapsedTimer timer;
    timer.start();
    // The condition is tested before the clock, so one that already holds returns true without
    // running any events.
    while (!done()) {
        if (timer.elapsed() > 60000) return false;  // only ends a failing wait, even on a loaded machine
        QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
    }
    return true;
}

double ToolTest::liveMetres() const {
    // Both start at 0, so a record without a distance yields 0; `right` is required by the call
    // and dropped.
    double metres = 0, right = 0;
    kit::applyDistDictLive(defaults->object(kit::kDistDictKey), metres, right);
    return metres;
}

}  // namespace distancetest
