/*
 * Builds the messages one end sends and takes them apart at the other. The camera splits a text
 * with remoteFields, acts on the verb in field 0, and reads the side of a "shoot" with
 * fieldAsBool.
 */
#include "meters/remote_cam_messages.h"

#include <cctype>

#include "platform/text/date_text.h"

namespace meters {

std::string resetMessage() { return "reset"; }

std::string shootMessage(bool fromRight) { return fromRight ? "shoot#1" : "shoot#0"; }

std::string speedMessage(std::string_view speedText, std::string_view unitText, std::string_view dateStamp) {
    std::string m = "speed#";
    // The parts must not contain "#", as remoteFields would split there and shift the fields after
    // it.
    m.append(speedText).append(" ").append(unitText).append("#").append(dateStamp);
    return m;
}

std::string remoteDateStamp(double secondsSince1970) {
    return "Quorvex " + text::formatDate(secondsSince1970, text::DateStyle::mediumStyle, text::DateStyle::mediumStyle);
}

std::vector<std::string> remoteFields(std::string_view text) {
    std::vector<std::string> fields;
    size_t start = 0;
    for (;;) {
        // Tested before adding: eight fields pass, a ninth empties the result. An empty text still
        // gives one empty field, so an empty list means only too many.
        if (fields.size() == kMaxRemoteFields) return {};
        const size_t hash = text.find('#', start);
        fields.emplace_back(text.substr(start, hash == std::string_view::npos ? std::string_view::npos : hash - start));
        if (hash == std::string_view::npos) return fields;
        start = hash + 1;
    }
}

bool fieldAsBool(std::string_view field) {
    size_t i = 0;
    while (i < field.size() && std::isspace(static_cast<unsigned char>(field[i]))) ++i;
    // One sign at most: "-012" reads as yes, "+-1" as no.
    if (i < field.size() && (field[i] == '+' || field[i] == '-')) ++i;
    while (i < field.size() && field[i] == '0') ++i;
    if (i == field.size()) return false;
    // The cut is at the first character left, so "0x1" reads as no.
    const char c = field[i];
    return c == 'Y' || c == 'y' || c == 'T' || c == 't' || (c >= '1' && c <= '9');
}

bool sameNameIgnoringCase(std::string_view a, std::string_view b) {
    if (a.size() != b.size()) return false;
    for (size_t i = 0; i < a.size(); ++i)
        if (std::tolower(static_cast<unsigned char>(a[i])) != std::tolower(static_cast<unsigned char>(b[i]))) return false;
    return true;
}

}  // namespace meters
