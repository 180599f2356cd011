/*
 * Describes the distance scenes to a registry by name alone: the menu links to the three tools,
 * while calibrateC gets no menu link and is entered by the transition from distanceC.
 */
#include "distance/screens/scenes.h"

#include "platform/ui/scene_registry.h"

namespace distance {

void declareDistanceScenes(ui::SceneRegistry& r) {
    for (const char* name : {"distanceMenu", "distanceC", "calibrateC", "distanceS", "distanceM"}) r.declareScene(name);
    r.declareTransition({"showCalibration", "distanceC", "calibrateC", false, {"delegate"}});
    for (const char* tool : {"distanceC", "distanceS", "distanceM"}) r.declareLink("distanceMenu", tool);
}

}  // namespace distance
