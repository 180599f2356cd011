/*
 * Keeps an export format as four segment indices and turns them into texts on demand. Reading does
 * not limit an index to its table; that happens in pick, through segmentIndex, each time a text is
 * asked for.
 */
#include "kit/setup_export.h"

#include <iterator>

namespace kit {

namespace {

// N comes from the table itself, so the limit follows the array's length: index 2 gives a tab from
// sepArray, but "." from deciArray, which has two entries.
template <size_t N>
std::string pick(const char* const (&table)[N], int index) {
    return table[segmentIndex(index, static_cast<int>(N))];
}

// The range is tested on the 64-bit value, before the cast, so a huge number cannot wrap into a
// valid index: 4294967297 cut to 32 bits could read as 1, but here it becomes -1, which
// segmentIndex turns into 0.
int member(const store::Dictionary& record, const char* key) {
    auto it = record.find(key);
    if (it == record.end()) return 0;
    const int64_t v = it->second.toInteger();
    // Far outside any table: kept outside, as the readers then take index 0.
    return v < -1 || v > 1000 ? -1 : static_cast<int>(v);
}

}  // namespace

int segmentIndex(int64_t stored, int segments) { return stored >= 0 && stored < segments ? int(stored) : 0; }

std::optional<SetupExport> readSetupExport(const std::optional<store::Value>& stored) {
    if (!stored) return std::nullopt;
    const store::Dictionary* record = stored->get<store::Dictionary>();
    if (record == nullptr) return std::nullopt;
    return SetupExport{member(*record, "decimal"), member(*record, "separator"), member(*record, "enclosure"),
                       member(*record, "extension")};
}

store::Dictionary setupExportRecord(const SetupExport& f) {
    return {{"decimal", f.decimal}, {"separator", f.separator}, {"enclosure", f.enclosure}, {"extension", f.extension}};
}

std::string exportDecimalMark(int index) { return pick(deciArray, index); }
std::string exportSeparator(int index) { return pick(sepArray, index); }
std::string exportEnclosure(int index) { return pick(enclArray, index); }
std::string exportExtension(int index) { return pick(extArray, index); }

}  // namespace kit

namespace kit {

CsvFormat csvFormatOf(const SetupExport& format) {
    return {exportDecimalMark(format.decimal), exportSeparator(format.separator), exportEnclosure(format.enclosure),
            exportExtension(format.extension)};
}

}  // namespace kit
