#pragma once
// The Live Speed scenes.

namespace ui {
class SceneRegistry;
}

namespace live {

// Declares the scenes and the ways between them; the screens are added by register_scenes.
void declareLiveScenes(ui::SceneRegistry& registry);

}  // namespace live
