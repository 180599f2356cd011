/*
 * Binds the five distance screen classes to scene names. The strings are the ones
 * declareDistanceScenes uses, so a scene renamed here has to be renamed there as well.
 */
#include "distance/screens/register_scenes.h"

#include "distance/screens/calibrate_c.h"
#include "distance/screens/distance_c.h"
#include "distance/screens/distance_m.h"
#include "distance/screens/distance_menu.h"
#include "distance/screens/distance_s.h"
#include "platform/ui/scene_registry.h"

namespace distance {

void registerDistanceScenes(ui::SceneRegistry& registry) {
    registry.registerScene<distanceMenu>("distanceMenu");
    registry.registerScene<distanceC>("distanceC");
    registry.registerScene<calibrateC>("calibrateC");
    registry.registerScene<distanceS>("distanceS");
    registry.registerScene<distanceM>("distanceM");
}

}  // namespace distance
