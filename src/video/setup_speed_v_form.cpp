/*
 * Translates between the stored video settings and what the settings form shows, in free functions
 * that keep no state. Figures are written with the locale's decimal mark, but read with either a
 * comma or a point. The readers refuse differently: the distance falls back to 0 or to the loaded
 * value, while the view angle and the filming rate give no value at all. The row heights and help
 * texts are fixed answers to an index or a tag.
 */
#include "video/setup_speed_v_form.h"

#include <algorithm>
#include <cmath>

#include "platform/text/leading_number.h"
#include "platform/text/locale.h"
#include "platform/text/plain_number.h"
#include "video/movie_capture_rate.h"
#include "video/movie_view_angle.h"

namespace video {

store::Dictionary setSpeedVRecord(const SetSpeedV& s) {
    return {{"speedIndex", s.speedIndex}, {"trackingMode", s.trackingMode}, {"confidence", s.confidence}};
}

int confidenceSegment(float confidence) {
    const float v = confidence * 5.0f - 1.0f;
    // NaN would pass through the clamp unchanged and has no defined conversion to int, so it ends
    // here, as does either infinity, on the first segment.
    if (!std::isfinite(v)) return 0;
    // The inner clamp works on the float because converting one outside int's range is undefined.
    // The cast drops the fraction: a confidence of 0.5 gives 1.5 and so segment 1, while 0 gives
    // -1, which the outer clamp raises to 0.
    return std::clamp(static_cast<int>(std::clamp(v, -1.0f, 5.0f)), 0, 4);
}

// The inverse of confidenceSegment for the five segments: segment 2 stores 0.6, which reads back
// as 2. A segment outside the range takes the nearest end, so -1 gives 0.2 and 7 gives 1.
float confidenceFor(int segment) { return static_cast<float>(std::clamp(segment, 0, 4) + 1) / 5.0f; }

std::string distanceFieldText(double distance) {
    // 2.5 is written as 2.50, and 12.5 as 12.5.
    std::string text = text::writeFixed(distance, distance < 3 ? 2 : 1);
    if (text::usesDecimalComma()) std::replace(text.begin(), text.end(), '.', ',');
    return text;
}

float typedDistance(std::string_view typed, float loaded) {
    std::string text(typed);
    std::replace(text.begin(), text.end(), ',', '.');
    const auto number = text::leadingNumber(text);
    // Text without a number, such as a cleared field, stores 0 and does not bring back the loaded
    // distance.
    if (!number) return 0;
    const float value = static_cast<float>(*number);
    // Checked after narrowing to float, so that a number too large for single precision, infinite
    // by now, is refused like a negative one.
    return value < 0 || !std::isfinite(value) ? loaded : value;
}

namespace {

// A figure in the locale's decimal mark, and a typed one with "," read as ".", by its leading number.
std::string figureText(double value, int decimals) {
    std::string text = text::writeFixed(value, decimals);
    if (text::usesDecimalComma()) std::replace(text.begin(), text.end(), '.', ',');
    return text;
}

// Replaces the comma whatever the locale, so "2,5" and "2.5" both read as 2.5.
std::optional<double> typedFigure(std::string_view typed) {
    std::string text(typed);
    std::replace(text.begin(), text.end(), ',', '.');
    return text::leadingNumber(text);
}

}  // namespace

// An unusable angle leaves the field blank. typedViewAngle applies the same test, so the field
// neither shows nor accepts such an angle.
std::string viewAngleFieldText(double degrees) { return isUsableViewAngle(degrees) ? figureText(degrees, 1) : ""; }

std::optional<double> typedViewAngle(std::string_view typed) {
    const auto number = typedFigure(typed);
    if (!number || !isUsableViewAngle(*number)) return std::nullopt;
    return *number;
}

std::string captureRateFieldText(double fps) {
    if (!isUsableCaptureRate(fps)) return {};
    // The tolerance is half of the last decimal shown, so a rate that would end in .00 loses its
    // decimals: 239.998 is shown as 240, while 29.97 is 0.03 away from 30 and keeps both.
    return figureText(fps, std::abs(fps - std::round(fps)) < 0.005 ? 0 : 2);
}

std::optional<double> typedCaptureRate(std::string_view typed) {
    // A missing number and an unusable rate give the same empty result, so the caller cannot tell
    // them apart.
    const auto number = typedFigure(typed);
    if (!number || !isUsableCaptureRate(*number)) return std::nullopt;
    return *number;
}

int setupRowHeight(int rowTag, int trackingMode) {
    // Mode 0 is 'Vision' in kTrackerNames. With mode 1 or 2 this row collapses to 0, while the
    // other rows keep their height of 60 in every mode.
    if (rowTag == kVisionRowTag && trackingMode != 0) return 0;
    return 60;
}

// These tags are numbered apart from the row tags: the tracker row's tag 1 gives no help text
// here. The tracker names in the text for tag 23 are copies of kTrackerNames and have to change
// with it.
std::optional<SetupInfo> setupSpeedVInfo(int tag) {
    switch (tag) {
    case 21:
        return SetupInfo{"Distance",
                         "The distance from the camera to the object at the midpoint of the tracked path.\n"
                         "Measure with a tape ruler or one of the Quorvex distance tools. Or use the size of the "
                         "object (button below)."};
    case 22:
        return SetupInfo{"Measure size",
                         "Enter the object size in cm (inch). Or pick an object from the Size Database. Use the "
                         "mouse (anywhere in the view) to drag, the wheel to size and Shift + wheel to rotate so the "
                         "lines encompass the object as closely as possible.\nIf there is motion blur, measure cross (perpendicular to) the "
                         "motion direction."};
    case 23:
        return SetupInfo{"Tracking mode",
                         "'Vision' is a general tracker based on the OpenCV tracking library and is suitable for most "
                         "cases. \n'Original' is the video mode's earlier standard tracker. It can still be useful for "
                         "small, fast objects that moves a lot between each video frame.\n'None' can be used when no "
                         "tracking is possible. The calculation will then only be based on the in and out point."};
    case 24:
        return SetupInfo{"Confidence",
                         "Setting a low value enables the tracker to continue also under difficult circumstances, but "
                         "increases the risk that it will track the wrong object.\nFor each step the tracker reports "
                         "with what certainty (between 0 and 1) it has found the object. If the confidence drops "
                         "below the set min value the tracking is stopped."};
    case 25:
        return SetupInfo{"View angle",
                         "The horizontal view angle of the camera that recorded the movie under analysis, across the "
                         "whole width of its picture as recorded (a zoom narrows it). Speeds and distances are "
                         "measured with it. A recording keeps the angle it was made with; an imported movie the one entered when it "
                         "was imported. A new angle is kept with the movie."};
    default:
        return std::nullopt;
    }
}

}  // namespace video
