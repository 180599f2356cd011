#pragma once
// Adds the Duroz I screens that need no camera to the registry: settings, both results screens and
// the size-on-snapshot distance.
namespace ui {
class SceneRegistry;
}

namespace meters {

void registerSpeedMScenes(ui::SceneRegistry& registry);

}  // namespace meters
