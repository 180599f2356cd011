#include "platform/text/characters.h"

namespace text {

namespace {

bool continuationByte(char c) { return (static_cast<unsigned char>(c) & 0xC0) == 0x80; }

}  // namespace

std::optional<size_t> lastCharactersStart(std::string_view text, size_t count) {
    size_t start = text.size();
    for (; count > 0 && start > 0; --count) {
        --start;
        while (start > 0 && continuationByte(text[start])) --start;
    }
    if (count > 0) return std::nullopt;
    return start;
}

std::string dropLastCharacters(std::string_view text, size_t count) {
    const auto start = lastCharactersStart(text, count);
    return start ? std::string(text.substr(0, *start)) : std::string();
}

}  // namespace text
