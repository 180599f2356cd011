/*
 * Formats and strictly parses decimals through ICU. Formatting shares cached formatters, keyed by
 * locale and digit count, whereas parsing makes its own parser on each call. The overloads without
 * a locale id read the current locale every time, and ICU failures come back as none.
 */
#include "platform/text/number_text.h"

#include <map>
#include <memory>
#include <mutex>
#include <utility>

#include <cmath>

#include <unicode/numberformatter.h>
#include <unicode/numfmt.h>

#include "platform/text/locale.h"

namespace text {
namespace {

using icu::number::LocalizedNumberFormatter;

// ICU's localized number formatters are immutable and safe to share between threads once made;
// making one is the slow part, so each (locale, digits) pair is made once.
std::shared_ptr<const LocalizedNumberFormatter> formatterFor(const std::string& locale, int digits) {
    static std::mutex mutex;
    static std::map<std::pair<std::string, int>, std::shared_ptr<const LocalizedNumberFormatter>> cache;
    std::lock_guard lock(mutex);
    // A new key gets an empty pointer, filled below while the lock is still held, so threads
    // asking for the same pair end up with one formatter.
    auto& slot = cache[{locale, digits}];
    if (!slot) {
        // fixedFraction also pads with zeros: 2 with two digits gives "2.00" in an English locale.
        slot = std::make_shared<const LocalizedNumberFormatter>(
            icu::number::NumberFormatter::withLocale(icu::Locale(locale.c_str()))
                .precision(icu::number::Precision::fixedFraction(digits))
                .roundingMode(UNUM_ROUND_HALFEVEN)
                .grouping(UNUM_GROUPING_AUTO));
    }
    return slot;
}

}  // namespace

std::optional<std::string> formatDecimal(double value, int fractionDigits) {
    return formatDecimal(value, fractionDigits, currentLocale());
}

std::optional<std::string> formatDecimal(double value, int fractionDigits, std::string_view localeId) {
    // Checked before formatterFor, so a count out of range makes no cache entry; each locale can
    // have at most 21.
    if (fractionDigits < 0 || fractionDigits > kMaxFractionDigits) return std::nullopt;
    const auto formatter = formatterFor(std::string(localeId), fractionDigits);
    UErrorCode status = U_ZERO_ERROR;
    // ICU calls do nothing once the status holds a failure, so one check after both steps covers
    // formatting and conversion.
    const icu::UnicodeString formatted = formatter->formatDouble(value, status).toString(status);
    if (U_FAILURE(status)) return std::nullopt;
    std::string out;
    formatted.toUTF8String(out);
    return out;
}

std::optional<double> parseDecimal(std::string_view text) { return parseDecimal(text, currentLocale()); }

std::optional<double> parseDecimal(std::string_view text, std::string_view localeId) {
    UErrorCode status = U_ZERO_ERROR;
    // A parser keeps state while it parses: one per call.
    std::unique_ptr<icu::NumberFormat> parser(
        icu::NumberFormat::createInstance(icu::Locale(std::string(localeId).c_str()), UNUM_DECIMAL, status));
    if (U_FAILURE(status) || !parser) return std::nullopt;
    parser->setLenient(false);
    const icu::UnicodeString input = icu::UnicodeString::fromUTF8(icu::StringPiece(text.data(), int32_t(text.size())));
    icu::Formattable result;
    icu::ParsePosition position(0);
    parser->parse(input, result, position);
    // parse stops quietly at the first character it cannot use, so the position must be compared
    // with the end: "12 m" stops before its end and gives none. Index and length both count UTF-16
    // units, not the bytes of `text`.
    if (position.getIndex() != input.length() || position.getErrorIndex() >= 0) return std::nullopt;
    status = U_ZERO_ERROR;
    // ICU may hold a whole number such as "12" as an integer; getDouble converts it.
    const double value = result.getDouble(status);
    // The finite test is needed because ICU can read the locale's infinity symbol as a number.
    if (U_FAILURE(status) || !std::isfinite(value)) return std::nullopt;
    return value;
}

}  // namespace text
