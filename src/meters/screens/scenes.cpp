#include "meters/screens/scenes.h"

#include "platform/ui/scene_registry.h"

namespace meters {

void declareMeterScenes(ui::SceneRegistry& r) {
    for (const char* name : {"speedM", "setupSpeedM", "resultsM", "ResultsSpeedM", "measureDistM", "remoteCam",
                             "tourSpeedM", "speedR", "setupSpeedR"})
        r.declareScene(name);
    // Of the two Duroz I results screens, the newer one is the scene of this transition.
    r.declareTransition({"showResultsM", "speedM", "ResultsSpeedM", false,
                         {"resultsText", "timeArray", "posArray", "recWidth"}});
    r.declareTransition({"showSetupM", "speedM", "setupSpeedM", false, {"fps60", "remoteDel"}});
    // The source also keeps the destination, as its `setRemote`.
    r.declareTransition({"showRemoteSetup", "speedR", "setupSpeedR", false, {"remoteDel"}});
    r.declareLink("setupSpeedM", "measureDistM");
    r.declareLink("speedM", "tourSpeedM");
}

}  // namespace meters
