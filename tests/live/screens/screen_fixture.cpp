#include "screen_fixture.h"

#include <cmath>

#include "live/screens/register_scenes.h"

namespace livetest {

namespace {

class StandInLiveSpeed final : public ui::Screen {
public:
    StandInLiveSpeed() { setWindowTitle(QStringLiteral("Live Speed")); }
};

}  // namespace

live::LiveResults::Handover sampleMeasurement() {
    live::LiveResults::Handover h;
    // Twenty points at 30 per second end at 19 / 30 = 0.633 s, matching the result text.
    for (int i = 0; i < 20; ++i) {
        const double t = i / 30.0;
        h.resultsArray.push_back({t, 0.08 + 1.3 * t + 0.01 * std::sin(i * 1.7)});
    }
    h.regression = {1.3, 0.08, 0.00005};
    h.resultsText = "Speed \t50.4 km/h\nTime \t0.633 s\nPoints \t20\nTracking \t0.1\nFrame rate \t30.0/30 fps";
    return h;
}

ScreenTest::ScreenTest() {
    // The scenes are registered before the window opens on one of them.
    registry.registerScene<StandInLiveSpeed>("LiveSpeed");
    live::registerLiveSetupAndResultScenes(registry);
    openWindow("LiveSpeed");
}

}  // namespace livetest
