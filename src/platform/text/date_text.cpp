/*
 * Formats moments through ICU, keeping one date format per combination of locale, zone and styles.
 * formatFor finds or makes the format under the cache's lock; formatDate then formats under that
 * format's own lock, so calls with different keys do not wait for each other while formatting.
 */
#include "platform/text/date_text.h"

#include <cmath>
#include <map>
#include <memory>
#include <mutex>
#include <tuple>

#include <unicode/datefmt.h>
#include <unicode/timezone.h>

#include "platform/text/locale.h"

namespace text {
namespace {

// kNone makes ICU leave that part out of the text.
icu::DateFormat::EStyle icuStyle(DateStyle style) {
    switch (style) {
        case DateStyle::shortStyle: return icu::DateFormat::kShort;
        case DateStyle::mediumStyle: return icu::DateFormat::kMedium;
        case DateStyle::longStyle: return icu::DateFormat::kLong;
        case DateStyle::none: break;
    }
    return icu::DateFormat::kNone;
}

// ICU does not promise that one date format may format on two threads at once (it holds a
// calendar it works in), so each cached format carries its own lock.
struct CachedFormat {
    std::mutex mutex;
    std::unique_ptr<icu::DateFormat> format;
};

using Key = std::tuple<std::string, std::string, DateStyle, DateStyle>;

// The cache's lock stays held while a format is made, so two threads asking for one key share a
// single format. Entries are not removed.
std::shared_ptr<CachedFormat> formatFor(const Key& key) {
    static std::mutex mutex;
    static std::map<Key, std::shared_ptr<CachedFormat>> cache;
    std::lock_guard lock(mutex);
    auto& slot = cache[key];
    if (!slot) {
        const auto& [locale, zone, date, time] = key;
        slot = std::make_shared<CachedFormat>();
        // ICU may return null here. The slot then stays cached with no format, and formatDate
        // gives an empty text for that key.
        slot->format.reset(
            icu::DateFormat::createDateTimeInstance(icuStyle(date), icuStyle(time), icu::Locale(locale.c_str())));
        if (slot->format)
            slot->format->adoptTimeZone(icu::TimeZone::createTimeZone(icu::UnicodeString::fromUTF8(zone)));
    }
    return slot;
}

}  // namespace

// Locale and zone are read on each call and are part of the key, so a changed setting applies from
// the next call.
std::string formatDate(double secondsSince1970, DateStyle date, DateStyle time) {
    return formatDate(secondsSince1970, date, time, currentLocale(), currentTimeZone());
}

std::string formatDate(double secondsSince1970, DateStyle date, DateStyle time, std::string_view localeId,
                       std::string_view timeZoneId) {
    if ((date == DateStyle::none && time == DateStyle::none) || !std::isfinite(secondsSince1970)) return {};
    const auto cached = formatFor({std::string(localeId), std::string(timeZoneId), date, time});
    std::lock_guard lock(cached->mutex);
    if (!cached->format) return {};
    icu::UnicodeString formatted;
    // ICU counts dates in milliseconds: 1.5 seconds goes in as 1500.
    cached->format->format(secondsSince1970 * 1000.0, formatted);
    std::string out;
    formatted.toUTF8String(out);
    return out;
}

}  // namespace text
