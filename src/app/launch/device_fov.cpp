/*
 * Picks the field-of-view row for a device and stores it as six separate keys. The lookup scans a
 * fixed table for an exact model match and falls back to a default row, so an unknown or empty
 * model gets a row too. The writer takes any row and knows nothing of the tables; the caller joins
 * the two.
 */
#include "app/launch/device_fov.h"

#include <initializer_list>

namespace app {
namespace {

struct Entry {
    std::initializer_list<std::string_view> models;
    FovRow row;
};

const Entry kPhones[] = {
    {{"iPhone2,1"}, {0.904f, 0.0f, 0.919f, 0.0f, 2, 1}},
    {{"iPhone3,1", "iPhone3,2", "iPhone3,3"}, {1.047f, 0.848f, 1.059f, 1.033f, 2, 1}},
    {{"iPhone4,1"}, {1.036f, 0.895f, 1.024f, 1.028f, 2, 1}},
    {{"iPhone5,1", "iPhone5,2", "iPhone5,3", "iPhone5,4"}, {1.07f, 1.004f, 1.067f, 1.02f, 1, 0}},
    {{"iPhone6,1", "iPhone6,2"}, {1.07f, 1.15f, 1.13f, 1.17f, 1, 0}},
    {{"iPhone7,1", "iPhone7,2"}, {1.07f, 1.15f, 1.15f, 1.17f, 1, 0}},
    {{"iPhone8,1", "iPhone8,2"}, {1.07f, 1.15f, 1.11f, 1.17f, 1, 0}},
    {{"iPhone9,1", "iPhone9,2", "iPhone9,3", "iPhone9,4"}, {1.07f, 1.2f, 1.18f, 1.28f, 1, 0}},
    {{"iPod4,1"}, {1.05f, 0.85f, 1.06f, 1.03f, 0, 1}},
    {{"iPod5,1"}, {1.07f, 1.0f, 1.07f, 1.02f, 1, 0}},
};
// The same four factors as the iPod4,1 row but with oldDevice 0; fovTested 0 sends readers to the
// camera's own field of view.
const FovRow kPhoneDefault{1.05f, 0.85f, 1.06f, 1.03f, 0, 0};

const Entry kPads[] = {
    {{"iPad2,1", "iPad2,2", "iPad2,3", "iPad2,4"}, {0.813f, 1.083f, 0.812f, 1.019f, 1, 1}},
    {{"iPad3,1", "iPad3,2", "iPad3,3", "iPad3,4", "iPad3,5", "iPad3,6"}, {1.02f, 0.815f, 1.03f, 1.025f, 1, 0}},
    {{"iPad4,1", "iPad4,2", "iPad4,3"}, {0.81f, 1.07f, 1.06f, 1.18f, 1, 0}},
    {{"iPad6,3", "iPad6,4"}, {0.81f, 1.17f, 1.13f, 1.08f, 1, 0}},
};
const FovRow kPadDefault{0.81f, 1.08f, 0.81f, 1.02f, 0, 0};

template <size_t N>
const FovRow* find(const Entry (&table)[N], std::string_view model) {
    for (const Entry& e : table)
        for (std::string_view m : e.models)
            if (m == model) return &e.row;
    return nullptr;
}

}  // namespace

FovRow deviceFovRow(std::string_view model, bool padIdiom) {
    // The idiom alone chooses the table: "iPad2,1" without padIdiom is sought among the phones and
    // gets kPhoneDefault.
    if (padIdiom) {
        const FovRow* row = find(kPads, model);
        return row ? *row : kPadDefault;
    }
    const FovRow* row = find(kPhones, model);
    return row ? *row : kPhoneDefault;
}

void writeDeviceFov(store::UserDefaults& defaults, const FovRow& row) {
    defaults.set("fovSD", store::Value(row.fovSD));
    defaults.set("fovHD", store::Value(row.fovHD));
    defaults.set("fovPhoto", store::Value(row.fovPhoto));
    defaults.set("fovFront", store::Value(row.fovFront));
    defaults.set("fovTested", store::Value(row.fovTested));
    defaults.set("oldDevice", store::Value(row.oldDevice));
}

}  // namespace app
