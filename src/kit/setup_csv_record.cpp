/*
 * Converts between a stored dictionary of texts and the format used by an export. Reading starts
 * from the locale's defaults and lets a valid record overwrite them key by key, so all four fields
 * have a value whatever was stored.
 */
#include "kit/setup_csv_record.h"

namespace kit {

CsvFormat csvFormatDefaults(bool decimalComma) {
    return decimalComma ? CsvFormat{",", ";", "", ".csv"} : CsvFormat{".", ",", "", ".csv"};
}

std::optional<store::Dictionary> setupCSVMap(const std::optional<store::Value>& stored) {
    const store::Dictionary* dict = stored ? stored->get<store::Dictionary>() : nullptr;
    if (!dict) return std::nullopt;
    // One value that is not a text rejects the whole map, whatever its key. readSetupCSV relies on
    // this when it dereferences get<std::string>() without a check.
    for (const auto& [key, value] : *dict)
        if (!value.is<std::string>()) return std::nullopt;
    return *dict;
}

CsvFormat readSetupCSV(const std::optional<store::Value>& stored, bool decimalComma) {
    CsvFormat format = csvFormatDefaults(decimalComma);
    auto dict = setupCSVMap(stored);
    if (!dict) return format;
    auto take = [&](const char* key, std::string& out) {
        if (auto it = dict->find(key); it != dict->end()) out = *it->second.get<std::string>();
    };
    take("decimal", format.decimal);
    take("separator", format.separator);
    take("enclosure", format.enclosure);
    // Read into a local first, so a stored ".xls", equal to no entry of extArray, leaves the
    // default ".csv" in place. The other three texts are taken as stored.
    std::string extension = format.extension;
    take("extension", extension);
    for (const char* allowed : extArray)
        if (extension == allowed) format.extension = extension;
    return format;
}

store::Dictionary setupCSVRecord(const CsvFormat& f) {
    return {{"decimal", f.decimal}, {"separator", f.separator}, {"enclosure", f.enclosure}, {"extension", f.extension}};
}

}  // namespace kit
