#pragma once
// The Live Speed log "liveLog": an array of text-to-text entries, oldest first, one per logged
// measurement.
#include <functional>
#include <string>
#include <vector>

#include "live/live_log_reader.h"

#include "platform/store/value.h"

namespace store {
class EntryLog;
class UserDefaults;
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

// The log, kept beside the records in a log of its own (store::UserDefaults::log); the first use
// takes over a "liveLog" that older versions kept in the records.
store::EntryLog& liveLog(store::UserDefaults& defaults);

// Appends the entry. Every element already stored stays as it is, a damaged one included (the
// readers pass over what they cannot read). The write happens on the log's own queue, in order; one
// the disk refuses is told to the records' save listener and written again with the next change.
void appendLiveLog(store::UserDefaults& defaults, const LiveLogEntry& entry);

// Puts the snapshot's file name into the stored entry that equals `entry` in every text (its
// image still empty), the oldest such entry when there are several. `done` (on the log's queue)
// hears false, with the log left as it is, when there is none (the log was cleared meanwhile).
void nameLiveLogImage(store::UserDefaults& defaults, const LiveLogEntry& entry, const std::string& imageName,
                      std::function<void(bool named)> done = {});

// The whole log, oldest first, for the results screen and the export (live_log_reader.h).
std::vector<LiveLogRecord> loadLiveLog(store::UserDefaults& defaults);

}  // namespace live
