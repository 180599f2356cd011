#pragma once
// The video mode's scenes.

namespace ui {
class SceneRegistry;
}

namespace video {

// Declares the scenes and the ways between them; the screens are added by register_scenes.
void declareVideoScenes(ui::SceneRegistry& registry);

}  // namespace video
