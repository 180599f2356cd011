// The program's scenes and the transitions between them. Screens add their factories by name from
// their own libraries (SceneRegistry::registerScene).
#include "platform/ui/scene_registry.h"

namespace ui {

// Builds a fresh registry on each call and returns it by value. It holds names, transitions and
// links but no factories, so instantiate() gives null for every scene until some are registered.
SceneRegistry SceneRegistry::storyboard() {
    SceneRegistry r;
    // Declaring the names up front fixes the order of sceneNames(). The calls below declare their
    // names as well, so a misspelt or differently capitalised one there would quietly become a new
    // scene. resultsM and remoteCam appear in this list alone.
    for (const char* name :
         {"mainMenu",     "LiveSpeed",  "LiveSetup",    "LiveResults", "SetupCSV",     "MeasureSize",
          "speedV",       "analyzeSpeedV", "videoListV", "setupSpeedV", "resultsV",    "measureDistV",
          "tourSpeedV",   "speedM",     "setupSpeedM",  "resultsM",    "ResultsSpeedM", "measureDistM",
          "remoteCam",    "tourSpeedM", "speedR",       "setupSpeedR", "distanceMenu", "distanceC",
          "calibrateC",   "distanceS",  "distanceM",    "guide",       "GuideList",    "webView"})
        r.declareScene(name);

    // Words for startedByCode, the fourth field. The rows are filled by position: identifier,
    // source, destination, startedByCode, handedOver.
    constexpr bool control = false, code = true;
    // The last list is descriptive: the registry stores these names, but instantiate() checks only
    // the hand-over's type.
    r.declareTransition({"showLiveResults", "LiveSpeed", "LiveResults", control,
                         {"resultsArray", "resultsText", "regression", "iKnee"}});
    r.declareTransition({"showLiveSetup", "LiveSpeed", "LiveSetup", control, {"hasWide", "camFov", "newDevice"}});
    r.declareTransition({"showLiveMeasure", "LiveSetup", "MeasureSize", control, {"camFov"}});
    r.declareTransition({"showTourV", "speedV", "tourSpeedV", code, {}});
    r.declareTransition({"analyzeMovie", "speedV", "analyzeSpeedV", code, {"videourl"}});
    r.declareTransition({"analyzeVideo", "videoListV", "analyzeSpeedV", code, {"videourl"}});
    r.declareTransition({"showResultsV", "analyzeSpeedV", "resultsV", control,
                         {"timeArray", "blobArray", "resultDict"}});
    // Of the two Duroz I results screens, the newer one is the scene of this transition.
    r.declareTransition({"showResultsM", "speedM", "ResultsSpeedM", control,
                         {"resultsText", "timeArray", "posArray", "recWidth"}});
    r.declareTransition({"showSetupM", "speedM", "setupSpeedM", control, {"fps60", "remoteDel"}});
    // The source also keeps the destination, as its `setRemote`.
    r.declareTransition({"showRemoteSetup", "speedR", "setupSpeedR", control, {"remoteDel"}});
    r.declareTransition({"showCalibration", "distanceC", "calibrateC", control, {"delegate"}});
    r.declareTransition({"showWebView", "guide", "webView", code, {"link"}});
    // webView is opened from two scenes, and transition() searches by identifier alone, so each
    // way in needs an identifier of its own.
    r.declareTransition({"showWebView2", "GuideList", "webView", code, {"link"}});

    // Links carry no identifier, so transition() cannot find them; their destinations are opened
    // by scene name.
    for (const char* mode : {"LiveSpeed", "speedV", "speedM", "speedR", "distanceMenu", "guide"})
        r.declareLink("mainMenu", mode);
    for (const char* tool : {"distanceC", "distanceS", "distanceM"}) r.declareLink("distanceMenu", tool);
    r.declareLink("guide", "GuideList");
    r.declareLink("LiveResults", "SetupCSV");
    r.declareLink("analyzeSpeedV", "setupSpeedV");
    r.declareLink("setupSpeedV", "measureDistV");
    r.declareLink("setupSpeedM", "measureDistM");
    r.declareLink("speedM", "tourSpeedM");
    r.declareLink("speedV", "videoListV");
    return r;
}

}  // namespace ui
