#pragma once
// The speed in large figures, as the measuring screens show it: the whole part in the label's own
// size with tight letters, the decimal mark and the decimals at 0.8 of it.
#include <string>

class QLabel;

namespace kit {

// `speedText`: the number as formatted, with `decimals` digits after its mark.
void showSpeedFigures(QLabel* label, const std::string& speedText, int decimals);

}  // namespace kit
