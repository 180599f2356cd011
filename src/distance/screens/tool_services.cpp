/*
 * Gives the distance tools their cameras, sensors and clock through one replaceable pointer, with
 * the program's own set as the fallback. The defaults and the HTTP client come from kit directly
 * and do not follow that pointer.
 */
#include "distance/screens/tool_services.h"

#include "kit/widgets/program_cameras.h"
#include "kit/widgets/program_services.h"
#include "platform/services/motion_source.h"
#include "platform/services/qt_position_source.h"
#include "platform/settings/platform_settings.h"

namespace distance {

namespace {

const ToolServices* installed = nullptr;

// Built on the first call. The motion and position lambdas read the platform settings each time a
// source is made.
const ToolServices& programs() {
    static const ToolServices s{
        kit::programCameras,
        &kit::programCameraAccess(),
        [] { return services::makeMotionSource(*settings::platform()); },
        [] { return services::makePositionSource(*settings::platform(), kit::wallClockNow); },
        kit::wallClockNow,
    };
    return s;
}

}  // namespace

const ToolServices& toolServices() { return installed != nullptr ? *installed : programs(); }

// The pointer is kept without ownership, so the services must outlive their use or be reset with
// null.
void setToolServices(const ToolServices* services) { installed = services; }

store::UserDefaults& toolDefaults() { return kit::programDefaults(); }

net::HttpClient* toolHttp() { return kit::programServices().http; }

}  // namespace distance
