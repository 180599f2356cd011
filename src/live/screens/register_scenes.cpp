/*
 * Ties four scene names to their screen classes; the names must match those in declareLiveScenes,
 * and LiveSpeed has its own function, registerLiveSpeed.
 */
#include "live/screens/register_scenes.h"

#include "live/screens/live_results.h"
#include "live/screens/live_setup.h"
#include "live/screens/measure_size.h"
#include "live/screens/setup_csv.h"
#include "platform/ui/scene_registry.h"

namespace live {

void registerLiveSetupAndResultScenes(ui::SceneRegistry& registry) {
    registry.registerScene<LiveSetup>("LiveSetup");
    registry.registerScene<LiveResults>("LiveResults");
    registry.registerScene<SetupCSV>("SetupCSV");
    registry.registerScene<MeasureSize>("MeasureSize");
}

}  // namespace live
