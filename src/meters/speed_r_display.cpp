/*
 * Picks the decimals of a speed reading from its size and builds its on-screen text and the
 * snapshot's two lines, with no state kept between calls.
 */
#include "meters/speed_r_display.h"

#include "kit/number_texts.h"
#include "platform/text/date_text.h"
#include "platform/text/plain_number.h"

namespace meters {

int speedRDecimals(float value) {
    const double x = value;
    // Tested before rounding, so 9.999 still gets 2 decimals.
    if (x < 10) return 2;
    if (x <= 99.9) return 1;
    return 0;
}

std::string speedRValueText(float value) { return kit::deciMal(value, speedRDecimals(value)); }

std::string speedRSnapText(float value, const std::string& unitText) {
    return text::writeFixed(value, 1) + " " + unitText;
}

std::string speedRSnapDate(double secondsSince1970) {
    return text::formatDate(secondsSince1970, text::DateStyle::mediumStyle, text::DateStyle::longStyle);
}

}  // namespace meters
