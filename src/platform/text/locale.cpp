/*
 * Holds the process-wide locale and time zone behind one mutex. Each is looked up on first use and
 * kept, so a later change of the environment goes unseen until a setter with an empty id clears
 * the value. The getters return copies, which stay valid after the lock is released.
 */
#include "platform/text/locale.h"

#include <cstdlib>
#include <mutex>
#include <optional>

#include <unicode/locid.h>
#include <unicode/timezone.h>
#include <unicode/unistr.h>

#include "platform/text/number_text.h"

namespace text {
namespace {

struct Settings {
    std::mutex mutex;
    std::optional<std::string> locale;    // unset = the environment's
    std::optional<std::string> timeZone;  // unset = the system's
};

// A function-local static is built on first use, and thread-safely, so the settings are ready even
// for calls made during static initialization.
Settings& settings() {
    static Settings s;
    return s;
}

// A variable that is set but empty counts as unset, so an empty LC_ALL still lets LANG decide.
const char* nonEmptyEnv(const char* name) {
    const char* v = std::getenv(name);
    return v != nullptr && *v != '\0' ? v : nullptr;
}

// "de_DE.UTF-8@euro" -> "de_DE"; the C locale has no language of its own.
std::string posixToIcu(std::string_view posix) {
    std::string id(posix.substr(0, posix.find_first_of(".@")));
    if (id.empty() || id == "C" || id == "POSIX") return "en_US_POSIX";
    // getName points into the temporary Locale; the returned string copies the name before that
    // object is gone.
    return icu::Locale(id.c_str()).getName();
}

std::string environmentLocale() {
    const char* v = nonEmptyEnv("LC_ALL");
    if (v == nullptr) v = nonEmptyEnv("LANG");
    return posixToIcu(v != nullptr ? v : "");
}

// detectHostTimeZone hands over ownership, hence the unique_ptr. With no zone or an empty id the
// result is "UTC".
std::string systemTimeZone() {
    std::unique_ptr<icu::TimeZone> zone(icu::TimeZone::detectHostTimeZone());
    icu::UnicodeString id;
    if (zone) zone->getID(id);
    std::string out;
    id.toUTF8String(out);
    return out.empty() ? "UTC" : out;
}

}  // namespace

std::string currentLocale() {
    auto& s = settings();
    std::lock_guard lock(s.mutex);
    if (!s.locale) s.locale = environmentLocale();
    return *s.locale;
}

void setCurrentLocale(std::string_view localeId) {
    auto& s = settings();
    std::lock_guard lock(s.mutex);
    if (localeId.empty())
        s.locale.reset();
    else
        s.locale = icu::Locale(std::string(localeId).c_str()).getName();
}

std::string currentTimeZone() {
    auto& s = settings();
    std::lock_guard lock(s.mutex);
    if (!s.timeZone) s.timeZone = systemTimeZone();
    return *s.timeZone;
}

// The id is stored as given, whereas setCurrentLocale stores the name ICU makes of its argument.
void setCurrentTimeZone(std::string_view zoneId) {
    auto& s = settings();
    std::lock_guard lock(s.mutex);
    if (zoneId.empty())
        s.timeZone.reset();
    else
        s.timeZone = std::string(zoneId);
}

std::string languageCode(std::string_view localeOrTag) {
    return std::string(localeOrTag.substr(0, localeOrTag.find_first_of("-_.@")));
}

// A list entry is returned as written, not as an ICU id. "de:en" gives "de"; ":en" has an empty
// first entry and falls back to the current locale.
std::string preferredLanguage() {
    // $LANGUAGE is a colon-separated priority list (gettext's convention).
    if (const char* list = nonEmptyEnv("LANGUAGE")) {
        std::string_view v(list);
        std::string_view first = v.substr(0, v.find(':'));
        if (!first.empty()) return std::string(first);
    }
    return currentLocale();
}

bool usesDecimalComma() {
    // 1.2 has no thousands to group, so a comma in the result can only be the decimal mark. A
    // failed format counts as no comma.
    const auto oneTwo = formatDecimal(1.2, 1);
    return oneTwo && oneTwo->find(',') != std::string::npos;
}

}  // namespace text
