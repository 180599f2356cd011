/*
 * Splits a speed text by counting characters from its end, without searching for the decimal mark.
 */
#include "kit/speed_figures.h"

#include "platform/text/characters.h"

namespace kit {

SpeedFigures splitSpeedFigures(const std::string& speedText, int decimals) {
    if (decimals < 1) return {speedText, {}};
    // The extra character is the mark: with 2 decimals "12.34" becomes "12" and ".34".
    const auto start = text::lastCharactersStart(speedText, size_t(decimals) + 1);
    if (!start || *start == 0) return {speedText, {}};
    return {speedText.substr(0, *start), speedText.substr(*start)};
}

}  // namespace kit
