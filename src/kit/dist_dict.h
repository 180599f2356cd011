#pragma once
// The distance record "distDict", shared by every mode. Two stored layouts under one key:
//  - number layout: distance and distanceR as numbers, unit = metres per unit (1.0 or 0.305);
//  - text layout:   distance and distanceR as texts, unit = the unit segment index as text ("0"/"1").
// Every reader accepts either layout (and a mix of both, key by key).
#include <optional>
#include <string>

#include "platform/store/value.h"

namespace kit {

inline constexpr const char* kDistDictKey = "distDict";
inline constexpr double kFeetPerUnit = 0.305;

// What one record says, as every reader sees it before its own defaults apply.
struct DistDictFields {
    std::optional<double> distance;   // none: key missing
    std::optional<double> distanceR;
    double metresPerUnit = 1.0;       // 0.305 for feet
    bool feet = false;
};

// Live Speed's reading: a text counts only when the whole text is a finite decimal number
// ("." as mark), else 0. None when nothing usable is stored (no value, not a dictionary).
std::optional<DistDictFields> readDistDictLive(const std::optional<store::Value>& stored);

// Applies a record to Live Speed's distances, in metres. A key the record lacks leaves its
// distance as it was (it is already in metres and is not converted again). A distance that is
// not usable (see distance_range.h) reads as 0: no distance, and no right distance.
void applyDistDictLive(const std::optional<store::Value>& stored, double& distance, double& distanceR);

// The other modes' reading: a text counts by the finite decimal number at its start ("12.5 m"
// reads 12.5), 0 when it does not start with one; a missing key reads 0.
std::optional<DistDictFields> readDistDictLeading(const std::optional<store::Value>& stored);

// Writers; each replaces the whole record.
// Text layout: the fields' texts with "," made "."; an empty distance field is stored as
// `emptyDistance` ("10.0" for the settings screen), likewise the right distance ("0.0").
store::Dictionary distDictText(const std::string& distanceField, const std::string& distanceRField,
                               int unitIndex);
// Number layout: unit = 1 - 0.695 x unitIndex in single precision.
store::Dictionary distDictNumber(float distance, float distanceR, int unitIndex);
// Number layout with the metres per unit as given (a factor read from a record, written back).
store::Dictionary distDictNumberFactor(float distance, float distanceR, float metresPerUnit);

// Metres per unit of the text layout's unit index: feet (1) 0.305, anything else 1.
double textLayoutMetresPerUnit(int unitIndex);

// The unit segment of a stored record (0 metres, 1 feet); 0 without a record.
int distDictUnitIndex(const std::optional<store::Value>& stored);

// A decimal text for the settings screen's distance field: a text value as stored, a number as the
// distance tools show it (one decimal up to 99.9, none above) with a "." mark: 20.002493 reads
// "20.0". Empty when the key is missing.
std::string distDictFieldText(const std::optional<store::Value>& stored, const char* key);

}  // namespace kit
