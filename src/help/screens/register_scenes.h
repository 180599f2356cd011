#pragma once
// Adds the help screens to a scene registry: "guide", "GuideList" and "webView".
namespace ui {
class SceneRegistry;
}

namespace help {

void registerHelpScenes(ui::SceneRegistry& registry);

}  // namespace help
