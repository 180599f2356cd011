/*
 * Registers the video scenes and the ways between them. A transition carries an identifier, its
 * two ends and the names of the values it hands over, while a link has only the two ends.
 */
#include "video/screens/scenes.h"

#include "platform/ui/scene_registry.h"

namespace video {

void declareVideoScenes(ui::SceneRegistry& r) {
    for (const char* name :
         {"speedV", "analyzeSpeedV", "videoListV", "setupSpeedV", "resultsV", "measureDistV", "tourSpeedV"})
        r.declareScene(name);
    // The identifiers must match those passed to performTransition.
    r.declareTransition({"showTourV", "speedV", "tourSpeedV", true, {}});
    r.declareTransition({"analyzeMovie", "speedV", "analyzeSpeedV", true, {"videourl"}});
    r.declareTransition({"analyzeVideo", "videoListV", "analyzeSpeedV", true, {"videourl"}});
    r.declareTransition({"showResultsV", "analyzeSpeedV", "resultsV", false, {"timeArray", "blobArray", "resultDict"}});
    r.declareLink("analyzeSpeedV", "setupSpeedV");
    r.declareLink("setupSpeedV", "measureDistV");
    r.declareLink("speedV", "videoListV");
}

}  // namespace video
