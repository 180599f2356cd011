#pragma once
// The distance tools' scenes.

namespace ui {
class SceneRegistry;
}

namespace distance {

// Declares the scenes and the ways between them; the screens are added by register_scenes.
void declareDistanceScenes(ui::SceneRegistry& registry);

}  // namespace distance
