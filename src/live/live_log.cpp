#include "live/live_log.h"
#include "live/results_csv.h"

#include "platform/store/entry_log.h"
#include "platform/store/user_defaults.h"
#include "platform/text/date_text.h"

namespace live {

store::Dictionary toDictionary(const LiveLogEntry& e) {
    return {{"day", e.day},     {"hour", e.hour},   {"speed", e.speed},
            {"speedUnit", e.speedUnit}, {"image", e.image}, {"tracking", e.tracking}};
}

LiveLogEntry makeLiveLogEntry(double now, const std::string& speedText, const std::string& speedUnit,
                              const std::string& imageName, const std::string& trackingText) {
    LiveLogEntry e;
    e.day = text::formatDate(now, text::DateStyle::mediumStyle, text::DateStyle::none);
    e.hour = text::formatDate(now, text::DateStyle::none, text::DateStyle::mediumStyle);
    e.speed = withoutGrouping(speedText);  // "1,234" as shown, "1234" in the log
    e.speedUnit = speedUnit;
    e.image = imageName;
    e.tracking = trackingText;
    return e;
}

store::EntryLog& liveLog(store::UserDefaults& defaults) { return defaults.log(kLiveLogKey); }

void appendLiveLog(store::UserDefaults& defaults, const LiveLogEntry& entry) {
    liveLog(defaults).append(toDictionary(entry));
}

void nameLiveLogImage(store::UserDefaults& defaults, const LiveLogEntry& entry, const std::string& imageName,
                      std::function<void(bool named)> done) {
    LiveLogEntry named = entry;
    named.image.clear();
    const store::Dictionary unnamed = toDictionary(named);
    named.image = imageName;
    liveLog(defaults).replaceFirst(unnamed, toDictionary(named), std::move(done));
}

std::vector<LiveLogRecord> loadLiveLog(store::UserDefaults& defaults) {
    return readLiveLog(store::Value(liveLog(defaults).entries()));
}

}  // namespace live
