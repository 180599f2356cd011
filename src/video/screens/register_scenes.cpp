/*
 * Registers the video screens by type, each under a string equal to its class name, which is the
 * key the registry is given. The strings are separate literals, so renaming a class does not
 * change its key.
 */
#include "platform/ui/scene_registry.h"
#include "video/screens/analyze_speed_v.h"
#include "video/screens/measure_dist_v.h"
#include "video/screens/results_v.h"
#include "video/screens/setup_speed_v.h"
#include "video/screens/speed_v.h"
#include "video/screens/tour_speed_v.h"
#include "video/screens/video_list_v.h"

namespace video {

void registerVideoScenes(ui::SceneRegistry& registry) {
    registry.registerScene<speedV>("speedV");
    registry.registerScene<analyzeSpeedV>("analyzeSpeedV");
    registry.registerScene<tourSpeedV>("tourSpeedV");
    registry.registerScene<videoListV>("videoListV");
    registry.registerScene<setupSpeedV>("setupSpeedV");
    registry.registerScene<resultsV>("resultsV");
    registry.registerScene<measureDistV>("measureDistV");
}

}  // namespace video
