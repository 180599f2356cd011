#pragma once
// The Live Speed log "liveLog": an array of text-to-text entries, oldest first, one per logged
// measurement.
#include <string>

#include "platform/store/value.h"

namespace store {
class UserDefaults;
struct SaveResult;
}

namespace live {

inline constexpr const char* kLiveLogKey = "liveLog";

struct LiveLogEntry {
    std::string day;        // medium date style, no time
    std::string hour;       // medium time style, no date
    std::string speed;      // the speed text as shown
    std::string speedUnit;
    std::string image;      // the snapshot's file name in the album, or empty
    std::string tracking;   // the tracking text
    std::string distance;   // the distance measured at, "20.00 m"; empty in entries of older writers
};

store::Dictionary toDictionary(const LiveLogEntry& entry);

// The entry for now (day and hour from one reading of the wall clock, seconds since 1970), with
// the distance in metres it was measured at (none, an empty text, when it is no usable distance).
LiveLogEntry makeLiveLogEntry(double now, const std::string& speedText, const std::string& speedUnit,
                              const std::string& imageName, const std::string& trackingText,
                              double distanceMetres = 0);

// The log's distance text: metres with two decimals and a "." mark, "20.00 m"; empty for none.
std::string logDistanceText(double metres);

// Appends the entry. Every element already stored stays as it is, a damaged one included (the
// readers pass over what they cannot read); a stored value that is not an array is replaced by a
// new log. Says whether the log reached the disk (when not, the entry is kept in memory and written
// with the next change). Main queue only: the read and the write are one step there.
store::SaveResult appendLiveLog(store::UserDefaults& defaults, const LiveLogEntry& entry);

// Puts the snapshot's file name into the stored entry that equals `entry` in every text (its
// image still empty), the oldest such entry when there are several. False, with the log left as
// it is, when there is none (the log was cleared meanwhile). Main queue only.
bool nameLiveLogImage(store::UserDefaults& defaults, const LiveLogEntry& entry, const std::string& imageName);

}  // namespace live
