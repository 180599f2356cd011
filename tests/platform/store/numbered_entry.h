#pragma once
// The entries the log tests write: each names its number and is the size of a results-log entry.
#include <string>

#include "platform/store/value.h"

inline store::Value numbered(size_t n) {
    return store::Dictionary{{"n", std::to_string(n)}, {"speed", "50.4"}, {"pad", std::string(200, 'x')}};
}
