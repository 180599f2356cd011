#pragma once
// The guide's scenes.

namespace ui {
class SceneRegistry;
}

namespace help {

// Declares the scenes and the ways between them; the screens are added by register_scenes.
void declareHelpScenes(ui::SceneRegistry& registry);

}  // namespace help
