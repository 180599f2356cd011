#pragma once
// Dates and times as the user reads them, in the locale's short, medium or long style.
#include <string>
#include <string_view>

namespace text {

enum class DateStyle { none, shortStyle, mediumStyle, longStyle };

// The moment (seconds since 1970-01-01 UTC) with the date part in `date` style and the time part
// in `time` style; a part in style none is left out, both none gives an empty text. In the
// current locale and time zone, or in those given. A moment that is not finite gives an empty
// text. Safe from any thread.
std::string formatDate(double secondsSince1970, DateStyle date, DateStyle time);
std::string formatDate(double secondsSince1970, DateStyle date, DateStyle time, std::string_view localeId,
                       std::string_view timeZoneId);

}  // namespace text
