#pragma once
// What the Divad E screen shows of a result, apart from its widgets: the value's decimals and
// text, and the two lines imprinted on the snapshot.
#include <string>

namespace meters {

// 2 decimals below 10, 1 up to 99.9, none above. The value is a single-precision one compared with
// the double 99.9, so 99.9 itself lies above it and reads 100.
int speedRDecimals(float value);
// The value with those decimals in the user's locale (mark and grouping).
std::string speedRValueText(float value);

// The snapshot's speed line: one decimal with a "." mark, a blank and the unit text as shown
// (which begins with a blank): "12.3  km/h".
std::string speedRSnapText(float value, const std::string& unitText);
// The snapshot's date line: medium date and long time, in the user's locale.
std::string speedRSnapDate(double secondsSince1970);

}  // namespace meters
