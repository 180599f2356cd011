/*
 * Classifies a device from its model identifier and picks the camera's frame rate from that class,
 * the object type and the flicker setting.
 */
#include "live/device_class.h"

#include <charconv>

namespace live {

namespace {

// The whole text as a decimal integer, or -1.
int wholeNumber(std::string_view s) {
    int v = -1;
    auto [end, ec] = std::from_chars(s.data(), s.data() + s.size(), v);
    if (ec != std::errc() || end != s.data() + s.size() || s.empty()) return -1;
    return v;
}

}  // namespace

bool isNewDevice(std::string_view machine) {
    // Without a comma, find gives npos and substr keeps the whole text.
    const std::string_view head = machine.substr(0, machine.find(','));
    if (head.starts_with("iPho")) {
        if (!head.starts_with("iPhone")) return false;
        return wholeNumber(head.substr(6)) >= 11;
    }
    if (head.starts_with("iPad")) return wholeNumber(head.substr(4)) >= 7;
    return false;
}

int liveFrameRate(int objectType, int flicker, bool newDevice) {
    // Any type other than 1 and 2 counts as object mode. Type 1 on an older device therefore gets
    // 15, even with flicker 1.
    const bool object = objectType != 1 && objectType != 2;
    if (flicker == 1 && object) return 25;
    return newDevice || object ? 30 : 15;
}

}  // namespace live
