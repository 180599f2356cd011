/*
 * Declares three scene names, two transitions that hand a link to webView, and the way from guide
 * to GuideList.
 */
#include "help/screens/scenes.h"

#include "platform/ui/scene_registry.h"

namespace help {

void declareHelpScenes(ui::SceneRegistry& r) {
    for (const char* name : {"guide", "GuideList", "webView"}) r.declareScene(name);
    r.declareTransition({"showWebView", "guide", "webView", true, {"link"}});
    r.declareTransition({"showWebView2", "GuideList", "webView", true, {"link"}});
    r.declareLink("guide", "GuideList");
}

}  // namespace help
