#pragma once
// Adds the Live Speed settings, results, export-format and size-measuring screens to a scene
// registry: "LiveSetup", "LiveResults", "SetupCSV" and "MeasureSize".
namespace ui {
class SceneRegistry;
}

namespace live {

void registerLiveSetupAndResultScenes(ui::SceneRegistry& registry);

}  // namespace live
