#pragma once
// Help texts mark a bold span by enclosing its words in "#": "Set the #distance# first".
// What is shown has every "#" removed and every "_" shown as "+"; the text sent for translation
// keeps the markup.
#include <string>
#include <string_view>
#include <vector>

namespace kit {

struct TextRun {
    std::string text;  // UTF-8
    bool bold = false;
    bool operator==(const TextRun&) const = default;
};

struct HelpText {
    std::string shown;          // the whole shown text, UTF-8
    std::vector<TextRun> runs;  // the shown text cut into plain and bold runs, in order, none empty
};

// A span is "#", one or more word characters, optionally further words each after one whitespace
// character, and "#". A lone "#" (or a pair around something else, such as "#1.5#") is removed
// without moving the spans that follow it. Invalid UTF-8 is shown with replacement characters.
HelpText helpMarkup(std::string_view helpText);

}  // namespace kit
