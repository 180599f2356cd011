#pragma once
// The video mode's records and files: the tracked-object entry, the settings record, the
// field-of-view value, the mid-point record, the temporary files and the saved-video names.
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "platform/store/user_defaults.h"
#include "platform/store/value.h"
#include "video/frame_rect.h"

namespace video {

// A recording's frame.
inline constexpr int kFrameWidth = FrameSize{}.width;
inline constexpr int kFrameHeight = FrameSize{}.height;

inline constexpr const char* kSetSpeedVKey = "setSpeedV";
inline constexpr const char* kCurrFovKey = "currFOV";
// The frame rate the movie under analysis was filmed at (a float), for the settings screen as
// "currFOV" is its view angle.
inline constexpr const char* kCaptureFpsKey = "captureFPS";
inline constexpr const char* kMidPosKey = "midPos";
inline constexpr const char* kMidImageFile = "midimg.jpg";
inline constexpr const char* kRecordingFile = "output.mov";
inline constexpr const char* kSavedVideoFolder = "speedV";

// One tracked frame ("blobDict"). Its stored form is a key-value record whose value forms depend
// on the writer: the blob tracker writes numbers, the object tracker decimal texts.
struct blobDict {
    enum class Writer { blobTracker, objectTracker };
    double xm = 0, ym = 0;      // the object's centre, frame pixels; -1 when nothing was found
    double time = 0;            // seconds since the run's first timed frame
    float conf = 0;             // the tracker's confidence; the blob tracker has none (0)
    double posX = 0, posY = 0;  // the object's extent along x and y, frame pixels; nothing found: the
                                // search box's top-left corner
    Writer writer = Writer::blobTracker;
    bool found() const { return xm > 0 && ym > 0; }  // the nothing-found entries hold -1
    bool operator==(const blobDict&) const = default;
};
using BlobArray = std::vector<blobDict>;
using TimeArray = std::vector<double>;

// The blob tracker's entries.
blobDict blobFoundEntry(double xm, double ym, double time, float size);
// Nothing found: centre -1, and the search box's top-left corner as its extent.
blobDict blobMissingEntry(double time, int boxLeft, int boxTop);
// The object tracker's entries.
blobDict trackerEntry(double xm, double ym, float conf, double time, double posX, double posY);

// The stored form: "xm", "ym", "time", "conf", "posX", "posY". The blob tracker's are numbers ("conf"
// the integer 0; posX and posY floats); its nothing-found entry has integers and "area" 0 in place
// of "conf". The object tracker's are each the shortest text that reads back as the same number.
store::Dictionary toDictionary(const blobDict& entry);
// Any of these forms back: each value's number (0 when absent).
blobDict blobDictFrom(const store::Dictionary& stored);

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

// Metres per frame pixel at the object's distance, in single precision: the field of view spans the
// movie's `frameWidth` pixels.
float distCorrFor(float distance, float unit, float currFov, int frameWidth);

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
