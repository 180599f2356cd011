#pragma once
// The scenes of the two meters (Duroz I, Divad E) and the remote camera; a scene whose screen is not
// built yet is declared too, so a way to it fails with a log line.

namespace ui {
class SceneRegistry;
}

namespace meters {

// Declares the scenes and the ways between them; the screens are added by register_scenes.
void declareMeterScenes(ui::SceneRegistry& registry);

}  // namespace meters
