#pragma once
// The speed as the speed screens show it: the whole part in large figures, the decimal mark
// and the decimals a little smaller.
#include <string>

namespace kit {

struct SpeedFigures {
    std::string whole;
    std::string fraction;  // the decimal mark and the decimals; empty without decimals
};

// Splits the speed text before its last `decimals` + 1 characters (the decimal mark and the
// decimals), counted in characters, not bytes. A text no longer than that stays whole.
SpeedFigures splitSpeedFigures(const std::string& speedText, int decimals);

}  // namespace kit
