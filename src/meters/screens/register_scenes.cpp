/*
 * Ties five screen classes to the names they are opened by; each name must match the one in
 * declareMeterScenes letter for letter, since screens are asked for by that text, as in
 * showScene("measureDistM").
 */
#include "meters/screens/register_scenes.h"

#include "meters/screens/measure_dist_m.h"
#include "meters/screens/results_m.h"
#include "meters/screens/results_speed_m.h"
#include "meters/screens/setup_speed_m.h"
#include "meters/screens/tour_speed_m.h"
#include "platform/ui/scene_registry.h"

namespace meters {

void registerSpeedMScenes(ui::SceneRegistry& registry) {
    registry.registerScene<setupSpeedM>("setupSpeedM");
    registry.registerScene<ResultsSpeedM>("ResultsSpeedM");
    registry.registerScene<resultsM>("resultsM");
    registry.registerScene<measureDistM>("measureDistM");
    registry.registerScene<tourSpeedM>("tourSpeedM");
}

}  // namespace meters
