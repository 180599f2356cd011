#pragma once
// A Duroz I result: the measurement's points cleaned of outliers, the line fitted through them and
// the speed it gives, with the texts the screen shows, speaks and logs. Plain and pure.
#include <optional>
#include <string>
#include <vector>

#include "meters/speed_m_set.h"
#include "platform/image/frame.h"

namespace meters {

inline constexpr double kRecWidth = 1280;  // the frame width the positions are in
inline constexpr double kOutlierPixels = 30;  // a point further from the line is removed
inline constexpr double kPoorFit = 1;         // se / kRecWidth above this: no result
inline constexpr int kFitPoints = 3;          // fewer points give no result

// The points of one measurement: seconds since the first detection and pixels from the entry edge.
struct SpeedMTrack {
    std::vector<double> times;
    std::vector<double> positions;
    bool fromRight = false;
    image::FrameMetadata exposure;  // of the first frame after START (exposure time, ISO)
};

struct SpeedMInputs {
    SpeedMTrack track;
    SpeedMSet set;
    double distance = 0;   // "distance" in the entered unit
    double distanceR = 0;  // "distanceR": for objects from the right, 0 for none
    double metresPerUnit = 1;  // the record's unit: 1 metres, 0.305 feet
    double fov = 0;        // field-of-view factor of the frames the positions come from, at zoom 1
    double zoom = 1;
    bool removeOutliers = true;  // a recomputation (back from the settings) keeps the points as cleaned
};

struct SpeedMResult {
    // False: no result; nothing is shown, spoken, logged, stamped or sent. `refusal` says why.
    bool valid = false;
    std::string refusal;
    // A valid result computed without a distance: the speed is 0 and the user is told to set one.
    bool distanceMissing = false;

    float midSpeed = 0;      // in the unit; 0 for the unit "s"
    std::string speedText;   // locale decimals: 0 from 100, 1 from 10, 2 from 1, else 3
    int decimals = 0;
    std::string unit;        // the unit text
    double distance = 0;     // the distance used, in the entered unit
    double fitError = 0;     // se / kRecWidth
    double time = 0;         // seconds from the first to the last point
    int points = 0;
    bool fromRight = false;
    std::string resultsText;  // the results screen's text
    SpeedMTrack track;        // the points as cleaned, for the results screen and a recomputation

    // The large speed label: "00" when the speed is not above 0.
    std::string labelText() const { return midSpeed > 0 ? speedText : std::string("00"); }
};

inline constexpr const char* kNoDistanceTitle = "No distance set in 'Setup'";
inline constexpr const char* kNoDistanceMessage =
    "The distance or object size can also be set afterwards in the 'Setup'. ";

// The speed text's decimals for a speed.
int speedDecimals(double speed);

// At most k outliers removed (k = 1 below 10 points, else points / 5 - 1), one at a time, each the
// point furthest from the line when that is more than kOutlierPixels away.
void removeOutliers(SpeedMTrack& track);

SpeedMResult calcResult(const SpeedMInputs& inputs);

}  // namespace meters
