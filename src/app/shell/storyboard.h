#pragma once
// The program's storyboard: the main menu and every mode's scenes and the ways between them, with
// no screens yet (each mode's library adds its own).
#include "platform/ui/scene_registry.h"

namespace app {

void declareStoryboard(ui::SceneRegistry& registry);
ui::SceneRegistry storyboard();

}  // namespace app
