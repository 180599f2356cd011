/*
 * Fills one scene registry in order: the start screen, then the scenes of each mode's library,
 * then six links out of the start screen. storyboard() begins with an empty registry and returns
 * it by value.
 */
#include "app/shell/storyboard.h"

#include "distance/screens/scenes.h"
#include "help/screens/scenes.h"
#include "live/screens/scenes.h"
#include "meters/screens/scenes.h"
#include "video/screens/scenes.h"

namespace app {

void declareStoryboard(ui::SceneRegistry& r) {
    r.declareScene("mainMenu");
    live::declareLiveScenes(r);
    video::declareVideoScenes(r);
    meters::declareMeterScenes(r);
    distance::declareDistanceScenes(r);
    help::declareHelpScenes(r);
    for (const char* mode : {"LiveSpeed", "speedV", "speedM", "speedR", "distanceMenu", "guide"})
        r.declareLink("mainMenu", mode);
}

ui::SceneRegistry storyboard() {
    ui::SceneRegistry r;
    declareStoryboard(r);
    return r;
}

}  // namespace app
