/*
 * Binds three scene names to their screen classes; the names must match those declareHelpScenes
 * uses.
 */
#include "help/screens/register_scenes.h"

#include "help/screens/guide.h"
#include "help/screens/guide_list.h"
#include "help/screens/web_view.h"
#include "platform/ui/scene_registry.h"

namespace help {

void registerHelpScenes(ui::SceneRegistry& registry) {
    registry.registerScene<guide>("guide");
    registry.registerScene<GuideList>("GuideList");
    registry.registerScene<webView>("webView");
}

}  // namespace help
