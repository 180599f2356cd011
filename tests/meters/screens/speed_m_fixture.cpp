/*
 * Points the program-wide mail, speech and photo services at the fixture's own members before the
 * window opens, and unsets them after it closes.
 */
#include "speed_m_fixture.h"

#include "kit/widgets/program_services.h"
#include "meters/screens/meter_services.h"
#include "meters/screens/register_scenes.h"

namespace meterstest {

namespace {

class StandInSpeedM final : public ui::Screen {
public:
    StandInSpeedM() { setWindowTitle(QStringLiteral("Duroz I")); }
};

}  // namespace

SpeedMScreenTest::SpeedMScreenTest() {
    kit::setMailComposer(&mail);
    meters::setMeterSpeaker(&speaker);
    meters::setMeterPhotos(&photos);
    registry.registerScene<StandInSpeedM>("speedM");
    meters::registerSpeedMScenes(registry);
    openWindow("speedM", QSize(1100, 760));
}

SpeedMScreenTest::~SpeedMScreenTest() {
    // Closed here because the fakes are members, destroyed before the base destructor runs; a
    // window left open until then would outlive them.
    closeWindow();
    meters::setMeterPhotos(nullptr);
    meters::setMeterSpeaker(nullptr);
    kit::setMailComposer(nullptr);
}

}  // namespace meterstest
