#pragma once
// Adds the distance tools' screens to a scene registry: "distanceMenu", "distanceC", "calibrateC",
// "distanceS" and "distanceM".
namespace ui {
class SceneRegistry;
}

namespace distance {

void registerDistanceScenes(ui::SceneRegistry& registry);

}  // namespace distance
