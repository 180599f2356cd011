#pragma once
// The Duroz I speed log "speedlog": one text line per result, oldest first, fields separated by
// ";": date, time, speed, unit, distance, direction of motion ("Left" or "Right"), fit error and,
// once the snapshot is in the album, its file name.
#include <functional>
#include <optional>
#include <string>
#include <vector>

namespace store {
class EntryLog;
class UserDefaults;
}  // namespace store

namespace meters {

inline constexpr const char* kSpeedLogKey = "speedlog";

struct SpeedLogLine {
    std::string date;       // medium date style, no time
    std::string time;       // medium time style, no date
    std::string speed;      // the speed text as shown
    std::string unit;
    std::string distance;   // in the entered unit, one decimal
    std::string direction;  // "Left" for an object from the right, else "Right"
    std::string error;      // the fit error, one decimal
    std::string image;      // the album's file name; empty until it is saved
    bool operator==(const SpeedLogLine&) const = default;
};

// The line as stored: seven fields, and the eighth when there is an image.
std::string speedLogText(const SpeedLogLine& line);
// The fields of a stored line, split on ";" (a line of older writers may have fewer).
std::vector<std::string> speedLogFields(const std::string& line);

// The line for a result now (date and time from one reading of the wall clock, seconds since
// 1970; locale number texts for the distance and error).
SpeedLogLine makeSpeedLogLine(double now, const std::string& speedText, const std::string& unit, double distance,
                              bool fromRight, double fitError);

// The log, kept beside the records in a log of its own; the first use takes over a "speedlog"
// that older versions kept in the records.
store::EntryLog& speedLog(store::UserDefaults& defaults);
void appendSpeedLog(store::UserDefaults& defaults, const SpeedLogLine& line);
// Puts the album's file name on the oldest stored line equal to `line` (stored without an image),
// so the name goes to its own measurement's line whatever was logged since. `done` (on the log's
// queue, may be empty) hears false when that line is gone (the log was cleared meanwhile).
void nameSpeedLogImage(store::UserDefaults& defaults, const SpeedLogLine& line, const std::string& imageName,
                       std::function<void(bool named)> done = {});
void clearSpeedLog(store::UserDefaults& defaults);

// The whole log, oldest first; none when an element is not text (the log is then not shown or
// exported). A cleared log, or one never written, holds no lines.
std::optional<std::vector<std::string>> loadSpeedLog(store::UserDefaults& defaults);

}  // namespace meters
