#pragma once
// What the video-mode settings screen shows and stores, apart from its widgets: the confidence
// segments, the distance field, the row heights and the help texts.
#include <array>
#include <optional>
#include <string>
#include <string_view>

#include "platform/store/value.h"
#include "video/video_records.h"

namespace video {

// "setSpeedV" as the settings screen stores it: the two indices as integers, the confidence as a
// single float.
store::Dictionary setSpeedVRecord(const SetSpeedV& settings);

// The confidence segment of a stored confidence: the integer part of (confidence x 5 - 1) in
// single precision (0.4 gives 1), limited to the five segments.
int confidenceSegment(float confidence);
// The confidence a segment stores: (segment + 1) / 5.
float confidenceFor(int segment);

// The distance as the field shows it: 2 decimals below 3, 1 from 3 on, the locale's decimal mark
// and no grouping.
std::string distanceFieldText(double distance);
// The distance the field stores: its text with "," read as ".", by the number it starts with
// (0 when it starts with none). A negative distance is refused: `loaded` is kept.
float typedDistance(std::string_view text, float loaded);

// The movie's view angle as its field shows it: degrees with 1 decimal in the locale's mark; empty
// for none. What the field stores: its text with "," read as ".", by the number it starts with;
// none for a text that gives no angle between 0 and 180 degrees.
std::string viewAngleFieldText(double degrees);
std::optional<double> typedViewAngle(std::string_view text);
// The same for the frame rate the movie was filmed at: whole numbers without decimals, others with
// 2; none for a text that gives no usable rate.
std::string captureRateFieldText(double fps);
std::optional<double> typedCaptureRate(std::string_view text);

// The trackers by their "trackingMode" index, named alike wherever the user meets them: the
// settings' segments, the tour, the guide and the analysis screen.
inline constexpr std::array<const char*, 3> kTrackerNames = {"Vision", "Original", "None"};

// The row tagged 1 is the object tracker's; it is hidden (height 0) with the other trackers.
inline constexpr int kVisionRowTag = 1;
int setupRowHeight(int rowTag, int trackingMode);

struct SetupInfo {
    std::string title;
    std::string message;
};
// The help alert behind an info button, by its tag; none for other tags.
std::optional<SetupInfo> setupSpeedVInfo(int tag);

}  // namespace video
