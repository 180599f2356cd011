#pragma once
// Functions that can fail take an optional `std::string* error` and say there why they failed;
// a caller that does not want the reason passes nullptr.
#include <string>
#include <utility>

namespace core {

inline void setError(std::string* error, std::string text) {
    if (error != nullptr) *error = std::move(text);
}

}  // namespace core
