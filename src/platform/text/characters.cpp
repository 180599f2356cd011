/*
 * Walks UTF-8 text by code point. The cutting functions step backwards over continuation bytes and
 * do not check validity, while showsAsWritten decodes forwards and refuses the text at the first
 * bad sequence or hidden character.
 */
#include "platform/text/characters.h"

#include <cstdint>

namespace text {

namespace {

bool continuationByte(char c) { return (static_cast<unsigned char>(c) & 0xC0) == 0x80; }

// Takes a decoded code point, not a byte: U+202E, for one, is spread over e2 80 ae.
bool hiddenOrControl(uint32_t cp) {
    return cp < 0x20 || (cp >= 0x7F && cp <= 0x9F) || cp == 0x061C || cp == 0x180E || (cp >= 0x200B && cp <= 0x200F) ||
           (cp >= 0x2028 && cp <= 0x202E) || (cp >= 0x2060 && cp <= 0x206F) || cp == 0xFEFF;
}

}  // namespace

std::optional<size_t> lastCharactersStart(std::string_view text, size_t count) {
    size_t start = text.size();
    for (; count > 0 && start > 0; --count) {
        // Each round steps over one character, back to its lead byte. In "a€" (4 bytes) a count of
        // 1 stops at offset 1, a count of 2 at 0, and a count of 3 runs out of text and gives
        // none.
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

bool showsAsWritten(std::string_view text) {
    const auto* s = reinterpret_cast<const unsigned char*>(text.data());
    for (size_t i = 0; i < text.size();) {
        const unsigned char c = s[i];
        // The lead byte says how many continuation bytes follow; 0x80-0xC1 and 0xF5-0xFF lead none.
        const size_t extra = c < 0x80 ? 0 : c >= 0xC2 && c <= 0xDF ? 1 : c >= 0xE0 && c <= 0xEF ? 2 : c >= 0xF0 && c <= 0xF4 ? 3 : 4;
        if (extra == 4 || i + extra >= text.size()) return false;
        // The mask keeps the payload bits of the lead byte: 0x1F, 0x0F or 0x07 for one, two or
        // three continuation bytes.
        uint32_t cp = extra == 0 ? c : c & (0x7F >> (extra + 1));
        for (size_t k = 1; k <= extra; ++k) {
            if (!continuationByte(text[i + k])) return false;
            cp = (cp << 6) | (s[i + k] & 0x3F);
        }
        // Overlong forms, surrogates and code points past the last are no UTF-8.
        if ((extra == 2 && cp < 0x800) || (extra == 3 && cp < 0x10000) || cp > 0x10FFFF || (cp >= 0xD800 && cp <= 0xDFFF))
            return false;
        if (hiddenOrControl(cp)) return false;
        i += extra + 1;
    }
    return true;
}

}  // namespace text
