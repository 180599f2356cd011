#pragma once
// The video mode's records and files: the tracked-object entry, the settings record, the
// field-of-view value, the mid-point record, the temporary files and the saved-video names.
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "platform/store/user_defaults.h"
#include "platform/store/value.h"

namespace video {

inline constexpr int kFrameWidth = 1280;
inline constexpr int kFrameHeight = 720;

inline constexpr const char* kSetSpeedVKey = "setSpeedV";
inline constexpr const char* kCurrFovKey = "currFOV";
inline constexpr const char* kMidPosKey = "midPos";
inline constexpr const char* kMidImageFile = "midimg.jpg";
inline constexpr const char* kRecordingFile = "output.mov";
inline constexpr const char* kSavedVideoFolder = "speedV";

// One tracked frame: "xm", "ym", "time", "conf", "posX", "posY" (and "area" when nothing was found).
using blobDict = store::Dictionary;
using BlobArray = std::vector<blobDict>;
using TimeArray = std::vector<double>;

// The blob tracker's entries: numbers.
blobDict blobFoundEntry(double xm, double ym, double time, float size);
// Nothing found: centre -1, and the search box's top-left corner as its extent.
blobDict blobMissingEntry(double time, int boxLeft, int boxTop);
// The object tracker's entries: every value the shortest text that reads back as the same number.
blobDict trackerEntry(double xm, double ym, float conf, double time, double posX, double posY);

// What a reader sees of an entry: the double value of each key (0 when absent).
struct EntryValues {
    double xm = 0, ym = 0, time = 0, conf = 0, posX = 0, posY = 0;
    bool found() const { return xm > 0 && ym > 0; }  // the nothing-found entries hold -1
};
EntryValues entryValues(const blobDict& entry);

// "setSpeedV".
struct SetSpeedV {
    int speedIndex = 0;    // 0 m/s, 1 km/h, 2 mph, 3 ft/s, 4 knot
    int trackingMode = 0;  // 0 object tracker, 1 blob tracker, 2 in and out points only
    float confidence = 0.4f;
};
store::Dictionary setSpeedVDefault();  // what the analysis screen stores when there is none
SetSpeedV readSetSpeedV(const std::optional<store::Value>& stored);
// The object tracker's lowest accepted confidence: a stored float, else 0.4.
float trackerThreshold(const std::optional<store::Value>& stored);

// Metres per frame pixel at the object's distance, in single precision.
float distCorrFor(float distance, float unit, float currFov);

// "midPos": the three value forms of its writers.
struct MidPos {
    double xm = 0, ym = 0, size = 0;
};
store::Dictionary midPosFloats(float xm, float ym, float size);      // blob tracker
store::Dictionary midPosTexts(double xm, double ym, double size);     // object tracker
store::Dictionary midPosIntegers(int xm, int ym);                    // in and out points, size 0
std::optional<MidPos> readMidPos(const std::optional<store::Value>& stored);

// A tracking run starts without the mid frame and the mid-point record of an earlier run.
void clearMidFrame(store::UserDefaults& defaults, const std::filesystem::path& tempDir);

// The name of the next saved video among the names already in the folder: 1 + the highest
// number, "video0N.mov" up to 9, "videoN.mov" from 10.
int savedVideoNumber(const std::string& name);
std::string nextSavedVideoName(const std::vector<std::string>& names);
// The folder "speedV" in `documents` (made when missing) and the next free path in it.
std::optional<std::filesystem::path> nextSavedVideoPath(const std::filesystem::path& documents,
                                                        std::string* error = nullptr);
// A movie counts as saved when its folder is the saved-video folder of `documents` (a name that
// merely contains the folder's name does not).
bool isSavedVideo(const std::filesystem::path& location, const std::filesystem::path& documents);

}  // namespace video
