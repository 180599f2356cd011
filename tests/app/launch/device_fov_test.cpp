/*
 * Checks the table of field-of-view factors per device model and how a row is stored. The first
 * test compares looked-up rows with expected ones, including the fallback row of each idiom for
 * unknown models. The second writes a row over older settings and checks both the values and their
 * types.
 */
#include <gtest/gtest.h>

#include "app/launch/device_fov.h"
#include "support/test_env.h"

namespace app {
namespace {

// The iPod4,1 row differs from this one only in its last value, so that flag alone shows whether
// its case hit the table or fell back.
const FovRow kPhoneDefault{1.05f, 0.85f, 1.06f, 1.03f, 0, 0};
const FovRow kPadDefault{0.81f, 1.08f, 0.81f, 1.02f, 0, 0};

TEST(DeviceFov, LooksUpExactIdentifiersWithinTheIdiom) {
    struct Case {
        const char* model;
        bool pad;
        FovRow row;
    } cases[] = {
        {"iPhone7,2", false, {1.07f, 1.15f, 1.15f, 1.17f, 1, 0}},
        {"iPhone3,3", false, {1.047f, 0.848f, 1.059f, 1.033f, 2, 1}},
        {"iPhone2,1", false, {0.904f, 0.0f, 0.919f, 0.0f, 2, 1}},
        {"iPod4,1", false, {1.05f, 0.85f, 1.06f, 1.03f, 0, 1}},
        {"iPad3,6", true, {1.02f, 0.815f, 1.03f, 1.025f, 1, 0}},
        {"iPad6,4", true, {0.81f, 1.17f, 1.13f, 1.08f, 1, 0}},
        {"iPhone2,10", false, kPhoneDefault},  // whole identifier, not a prefix
        {"iPhone7,", false, kPhoneDefault},
        {"iphone7,2", false, kPhoneDefault},
        {"iPhone8,4", false, kPhoneDefault},
        {"iPhone10,1", false, kPhoneDefault},
        {"iPad3,1", false, kPhoneDefault},  // a pad identifier on the phone idiom
        {"iPhone7,2", true, kPadDefault},   // a phone identifier on the pad idiom
        {"x86_64", false, kPhoneDefault},
        {"", false, kPhoneDefault},
        {"", true, kPadDefault},
    };
    for (const auto& k : cases) {
        SCOPED_TRACE(testing::Message() << k.model << (k.pad ? " (pad)" : " (phone)"));
        EXPECT_EQ(deviceFovRow(k.model, k.pad), k.row);
    }
}

// The earlier values are chosen to clash: a flag of 1 must become 0 and a text must become a
// float. The row's six values land in the order fovSD, fovHD, fovPhoto, fovFront, fovTested,
// oldDevice.
TEST(DeviceFov, WritesSixTypedKeysOverEarlierValues) {
    store::UserDefaults defaults(testenv::freshDir("fov") / "defaults.json");
    defaults.set("fovTested", store::Value(1));
    defaults.set("fovHD", store::Value("old"));
    writeDeviceFov(defaults, deviceFovRow("iPod4,1", false));

    ASSERT_TRUE(defaults.object("fovHD"));
    // The type is checked apart from the number, because a reader that converts could hide a
    // wrongly typed value.
    EXPECT_TRUE(defaults.object("fovHD")->is<float>());
    EXPECT_FLOAT_EQ(defaults.floatValue("fovHD"), 0.85f);
    EXPECT_FLOAT_EQ(defaults.floatValue("fovSD"), 1.05f);
    EXPECT_FLOAT_EQ(defaults.floatValue("fovPhoto"), 1.06f);
    EXPECT_FLOAT_EQ(defaults.floatValue("fovFront"), 1.03f);
    EXPECT_TRUE(defaults.object("fovTested")->is<int64_t>());
    EXPECT_EQ(defaults.integer("fovTested"), 0);
    EXPECT_EQ(defaults.integer("oldDevice"), 1);
}

}  // namespace
}  // namespace app
