/*
 * Turns what the store reports about damage, ignored settings and failed saves into a title and
 * message for an alert. Each public function returns none when there is nothing to tell, so
 * callers show a notice exactly when one comes back. The first two keep no state; the save notices
 * remember the last failure told, so that one repeated with every change is told once.
 */
#include "app/launch/records_notices.h"

#include <vector>

namespace app {
namespace {

// The records the user knows by name; any other by its key.
std::string recordName(const std::string& key) {
    if (key == "liveLog") return "the results log";
    if (key == "speedlog") return "the Duroz I speed log";
    if (key == "distDict") return "the distance";
    if (key == "setupLiveSpeed") return "the Live Speed settings";
    return "\"" + key + "\"";
}

std::string listed(const std::vector<std::string>& keys) {
    std::string out;
    // One name is given as it is, two as "a and b", three as "a, b and c". An empty list gives an
    // empty text, so callers test for that first.
    for (size_t i = 0; i < keys.size(); ++i) {
        if (i > 0) out += i + 1 == keys.size() ? " and " : ", ";
        out += recordName(keys[i]);
    }
    return out;
}

}  // namespace

std::optional<RecordsNotice> damagedRecordsNotice(const store::LoadDamage& damage) {
    if (!damage.damaged()) return std::nullopt;
    std::string message = "The saved data could not be read whole: " + damage.reason + ".";
    // For key "liveLog" and count 1 the line reads "1 entry of the results log could not be read
    // and is left out."
    for (const auto& [key, count] : damage.entriesLeftOut)
        message += "\n" + std::to_string(count) + (count == 1 ? " entry of " : " entries of ") + recordName(key) +
                   (count == 1 ? " could not be read and is" : " could not be read and are") + " left out.";
    if (!damage.recordsLeftOut.empty()) message += "\nLeft out: " + listed(damage.recordsLeftOut) + ".";
    message += damage.copy ? "\nEverything else that could be read is kept. The file as it was is kept at " +
                                 damage.copy->string() + "."
                           : "\nThe file could not be kept aside, so it is left as it is and changes will not "
                             "be saved.";
    return RecordsNotice{"Saved data damaged", message};
}

std::optional<RecordsNotice> ignoredSettingsNotice(const std::vector<std::string>& ignored) {
    if (ignored.empty()) return std::nullopt;
    std::string message = "Quorvex runs with defaults in place of these platform settings:";
    for (const std::string& what : ignored) message += "\n" + what + ".";
    return RecordsNotice{"Platform settings ignored", message};
}

std::optional<RecordsNotice> SaveFailureNotices::after(const store::SaveResult& result) {
    if (result.ok()) {
        told_.clear();
        return std::nullopt;
    }
    // Only the reason is compared, so the same reason with other unsaved keys stays silent. The
    // results "disk full", "disk full", success, "disk full" give a notice, none, none and a
    // notice again.
    if (result.error == told_) return std::nullopt;
    told_ = result.error;
    const std::string what = result.unsavedKeys.empty() ? "the changes" : listed(result.unsavedKeys);
    return RecordsNotice{"Not saved", "Could not save " + what + ": " + result.error +
                                          ".\nThey are kept while Quorvex runs and saved with the next change "
                                          "that succeeds."};
}

}  // namespace app
