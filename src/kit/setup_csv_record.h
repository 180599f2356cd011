#pragma once
// The export format of the Live Speed log, the record "setupCSV": four texts (not indices).
#include <optional>
#include <string>

#include "platform/store/value.h"

namespace kit {

inline constexpr const char* kSetupCSVKey = "setupCSV";

struct CsvFormat {
    std::string decimal;    // "." or ","
    std::string separator;  // "," ";" or a tab
    std::string enclosure;  // empty or a double quote
    std::string extension;  // ".csv" or ".txt"
    bool operator==(const CsvFormat&) const = default;
};

// The texts each control of the format screen chooses from, by segment index.
inline constexpr const char* deciArray[] = {".", ","};
inline constexpr const char* sepArray[] = {",", ";", "\t"};
inline constexpr const char* enclArray[] = {"", "\""};
inline constexpr const char* extArray[] = {".csv", ".txt"};

// Without a record: in a locale with a decimal comma "," and ";", else "." and ","; no enclosure, ".csv".
CsvFormat csvFormatDefaults(bool decimalComma);

// The stored record as a text-to-text map; none when it is missing or holds anything else.
std::optional<store::Dictionary> setupCSVMap(const std::optional<store::Value>& stored);

// The format the export uses: the record's texts, a missing key (or no record) taking its default.
// The extension is only ever one of extArray: it ends the export's file name, so a stored text
// cannot lead the file anywhere else.
CsvFormat readSetupCSV(const std::optional<store::Value>& stored, bool decimalComma);

// The record as the format screen stores it: always all four keys.
store::Dictionary setupCSVRecord(const CsvFormat& format);

// The segment showing `text` in a control's table: the first equal entry, else 0.
template <size_t N>
int tableIndex(const char* const (&table)[N], const std::string& text) {
    for (size_t i = 0; i < N; ++i)
        if (text == table[i]) return static_cast<int>(i);
    return 0;
}

}  // namespace kit
