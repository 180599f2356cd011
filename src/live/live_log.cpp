/*
 * Turns a finished measurement into a text entry, stores it as a dictionary and reads the log back
 * through readLiveLog. An entry can be appended before its picture exists; nameLiveLogImage later
 * finds it by comparing whole dictionaries, so storing and searching must both go through
 * toDictionary.
 */
#include "live/live_log.h"
#include "live/results_csv.h"

#include "kit/distance_range.h"
#include "platform/store/entry_log.h"
#include "platform/store/user_defaults.h"
#include "platform/text/date_text.h"
#include "platform/text/plain_number.h"

namespace live {

store::Dictionary toDictionary(const LiveLogEntry& e) {
    store::Dictionary d{{"day", e.day},     {"hour", e.hour},   {"speed", e.speed},
                        {"speedUnit", e.speedUnit}, {"image", e.image}, {"tracking", e.tracking}};
    // With no distance the key is left out rather than stored empty, and a search for such an
    // entry has to lack it too.
    if (!e.distance.empty()) d.emplace("distance", e.distance);
    return d;
}

std::string logDistanceText(double metres) {
    return kit::isUsableDistance(metres) ? text::writeFixed(metres, 2) + " m" : std::string();
}

LiveLogEntry makeLiveLogEntry(double now, const std::string& speedText, const std::string& speedUnit,
                              const std::string& imageName, const std::string& trackingText,
                              double distanceMetres) {
    LiveLogEntry e;
    e.day = text::formatDate(now, text::DateStyle::mediumStyle, text::DateStyle::none);
    e.hour = text::formatDate(now, text::DateStyle::none, text::DateStyle::mediumStyle);
    e.speed = withoutGrouping(speedText);  // "1,234" as shown, "1234" in the log
    e.speedUnit = speedUnit;
    e.image = imageName;
    e.tracking = trackingText;
    e.distance = logDistanceText(distanceMetres);
    return e;
}

store::EntryLog& liveLog(store::UserDefaults& defaults) { return defaults.log(kLiveLogKey); }

void appendLiveLog(store::UserDefaults& defaults, const LiveLogEntry& entry) {
    liveLog(defaults).append(toDictionary(entry));
}

void nameLiveLogImage(store::UserDefaults& defaults, const LiveLogEntry& entry, const std::string& imageName,
                      std::function<void(bool named)> done) {
    LiveLogEntry named = entry;
    // The search needs the entry as it was appended, with an empty image, even if the caller's
    // copy already carries a name.
    named.image.clear();
    const store::Dictionary unnamed = toDictionary(named);
    named.image = imageName;
    liveLog(defaults).replaceFirst(unnamed, toDictionary(named), std::move(done));
}

std::vector<LiveLogRecord> loadLiveLog(store::UserDefaults& defaults) {
    // Wrapped in a Value because the reader checks the stored type itself.
    return readLiveLog(store::Value(liveLog(defaults).entries()));
}

}  // namespace live
