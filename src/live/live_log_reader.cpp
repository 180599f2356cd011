/*
 * Turns the stored log into records of plain text and lays them out for the log view, passing over
 * damaged parts instead of failing.
 */
#include "live/live_log_reader.h"

#include "platform/text/characters.h"

namespace live {

std::vector<LiveLogRecord> readLiveLog(const std::optional<store::Value>& stored) {
    std::vector<LiveLogRecord> entries;
    // Nothing stored and a value of another type both end as a null list.
    const store::Array* list = stored ? stored->get<store::Array>() : nullptr;
    if (!list) return entries;
    for (const store::Value& element : *list) {
        const store::Dictionary* dict = element.get<store::Dictionary>();
        if (!dict) continue;
        LiveLogRecord entry;
        for (const auto& [key, value] : *dict)
            if (const std::string* text = value.get<std::string>()) entry.emplace(key, *text);
        // A map without a single readable text still adds an empty record.
        entries.push_back(std::move(entry));
    }
    return entries;
}

const std::string& entryText(const LiveLogRecord& entry, const std::string& key) {
    // Static, so the reference returned for a missing key outlives the call.
    static const std::string empty;
    auto it = entry.find(key);
    return it == entry.end() ? empty : it->second;
}

std::string logViewText(const std::vector<LiveLogRecord>& entries, bool decimalComma) {
    std::string out;
    for (auto it = entries.rbegin(); it != entries.rend(); ++it) {
        // A day "Jan 5, 2024" becomes "Jan 5, ", its own trailing blank included.
        out += text::dropLastCharacters(entryText(*it, "day"), 4) + " " + entryText(*it, "hour") + "  " +
               entryText(*it, "speed") + " " + entryText(*it, "speedUnit") + "\n";
    }
    if (decimalComma)
        for (char& c : out)
            if (c == '.') c = ',';
    return out;
}

}  // namespace live
