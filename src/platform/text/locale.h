#pragma once
// The locale and time zone that user-facing number and date texts follow. One process-wide
// setting, like the phone's region: read from the environment once, replaceable (tests pin it).
#include <string>
#include <string_view>

namespace text {

// The current locale as an ICU id ("en_US", "de_DE", "sv_SE"). By default the environment's
// ($LC_ALL, else $LANG; "C", "POSIX" or nothing give "en_US_POSIX").
std::string currentLocale();
// Replaces the current locale; an empty id goes back to the environment's. Safe from any thread.
void setCurrentLocale(std::string_view localeId);

// The current time zone as an id ("Europe/Stockholm", "UTC"). By default the system's ($TZ or
// /etc/localtime). An empty id goes back to the system's.
std::string currentTimeZone();
void setCurrentTimeZone(std::string_view zoneId);

// The language part of a locale id or language tag: "pt-BR" -> "pt", "de_CH.UTF-8" -> "de",
// "sr_Latn_RS" -> "sr". Empty when there is none.
std::string languageCode(std::string_view localeOrTag);

// The user's first preferred language: the first entry of $LANGUAGE, else the current locale.
std::string preferredLanguage();

// True when the current locale writes 1.2 with one decimal using a comma ("1,2").
bool usesDecimalComma();

}  // namespace text
