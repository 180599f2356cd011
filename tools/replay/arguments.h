#pragma once
// Reading the replay commands' values.
#include <charconv>
#include <cmath>
#include <initializer_list>
#include <string>

namespace replay {

// A whole text that is a finite number.
inline bool readNumber(const std::string& text, double& out) {
    const char* end = text.data() + text.size();
    auto [p, ec] = std::from_chars(text.data(), end, out);
    return ec == std::errc() && p == end && std::isfinite(out);
}

// The place of `value` in `table`, or -1.
inline int indexOf(const std::string& value, std::initializer_list<const char*> table) {
    int i = 0;
    for (const char* entry : table) {
        if (value == entry) return i;
        ++i;
    }
    return -1;
}

}  // namespace replay
