/*
 * Names the five scenes, then the ways between them: LiveSpeed leads to the results and the
 * settings, the settings to MeasureSize, and the results link to SetupCSV.
 */
#include "live/screens/scenes.h"

#include "platform/ui/scene_registry.h"

namespace live {

void declareLiveScenes(ui::SceneRegistry& r) {
    for (const char* name : {"LiveSpeed", "LiveSetup", "LiveResults", "SetupCSV", "MeasureSize"}) r.declareScene(name);
    r.declareTransition({"showLiveResults", "LiveSpeed", "LiveResults", false,
                         {"resultsArray", "resultsText", "regression", "iKnee"}});
    r.declareTransition({"showLiveSetup", "LiveSpeed", "LiveSetup", false, {"hasWide", "camFov", "newDevice"}});
    r.declareTransition({"showLiveMeasure", "LiveSetup", "MeasureSize", false, {"camFov"}});
    r.declareLink("LiveResults", "SetupCSV");
}

}  // namespace live
