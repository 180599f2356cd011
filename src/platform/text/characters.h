#pragma once
// Cutting UTF-8 texts by characters (code points), never inside one: digits and marks of many
// locales take more than one byte.
#include <cstddef>
#include <optional>
#include <string>
#include <string_view>

namespace text {

// The byte offset where the last `count` characters begin; none when the text has fewer.
std::optional<size_t> lastCharactersStart(std::string_view text, size_t count);

// The text without its last `count` characters; empty when it has fewer.
std::string dropLastCharacters(std::string_view text, size_t count);

// True for valid UTF-8 that shows as it reads: no control characters (C0, DEL, C1), no line or
// paragraph separators, and none of the marks that reorder or hide text (zero-width characters,
// direction marks, embeddings, overrides and isolates, the byte-order mark). For texts a peer
// sends that end up in a label or a log line.
bool showsAsWritten(std::string_view text);

}  // namespace text
