#pragma once
// The export format of the video mode and Duroz I, the record "setupExport": four integers, each
// the index of the segment chosen on a settings screen. Readers map the indices to texts; an index
// outside a table reads as its first entry.
#include <optional>
#include <string>

#include "kit/setup_csv_record.h"
#include "platform/store/value.h"

namespace kit {

inline constexpr const char* kSetupExportKey = "setupExport";

struct SetupExport {
    int decimal = 0;    // 0 ".", 1 ","
    int separator = 0;  // 0 ",", 1 ";", 2 tab
    int enclosure = 0;  // 0 none, 1 double quote
    int extension = 0;  // 0 ".csv", 1 ".txt"
    bool operator==(const SetupExport&) const = default;
};

// The stored record, none when there is no dictionary under the key. A missing or non-numeric
// member reads 0; every index is kept as stored (the texts below map the unknown ones).
std::optional<SetupExport> readSetupExport(const std::optional<store::Value>& stored);
// All four keys, as integers.
store::Dictionary setupExportRecord(const SetupExport& format);

// The texts of the indices; an index outside the table gives the text of index 0.
std::string exportDecimalMark(int index);
std::string exportSeparator(int index);
std::string exportEnclosure(int index);
std::string exportExtension(int index);

// The texts of all four indices.
CsvFormat csvFormatOf(const SetupExport& format);

// A segment index read from a record, limited to a control's segments (0 when outside).
int segmentIndex(int64_t stored, int segments);

}  // namespace kit
