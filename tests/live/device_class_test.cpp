/*
 * Tables for two pure decisions: whether a machine name counts as a new device, and which frame
 * rate follows from object type, flicker setting and that answer.
 */
#include <gtest/gtest.h>

#include "live/device_class.h"

namespace {

// Generations compare as numbers, since as text "9" would sort after "11". The digits must follow
// the family name directly, with a comma or the end of the name after them.
TEST(DeviceClassTest, NewDevicesByFamilyAndGeneration) {
    const struct {
        const char* machine;
        bool isNew;
    } cases[] = {
        {"iPhone10,6", false}, {"iPhone11,2", true}, {"iPhone9,1", false}, {"iPhone14,5", true},
        {"iPad6,11", false},   {"iPad7,5", true},    {"iPod9,1", false},   {"x86_64", false},
        {"iPhoneX,1", false},  {"iPhone,1", false},  {"", false},          {"iPad13", true},
        {"iPhone-12,1", false}, {"iPhone12 ,1", false},
    };
    for (const auto& c : cases) EXPECT_EQ(live::isNewDevice(c.machine), c.isNew) << c.machine;
}

// Flicker setting 1 lowers only type 0, from 30 to 25; types 1 and 2 depend on the device alone.
TEST(DeviceClassTest, FrameRateByModeFlickerAndDevice) {
    const struct {
        int objectType, flicker;
        bool newDevice;
        int fps;
    } cases[] = {
        {0, 1, false, 25}, {0, 0, false, 30}, {0, 2, false, 30}, {0, 1, true, 25},
        {1, 1, false, 15}, {2, 0, false, 15}, {1, 1, true, 30},  {2, 2, true, 30},
        {7, 1, false, 25},  // an unknown type tracks any moving object
    };
    for (const auto& c : cases)
        EXPECT_EQ(live::liveFrameRate(c.objectType, c.flicker, c.newDevice), c.fps)
            << c.objectType << " " << c.flicker << " " << c.newDevice;
}

}  // namespace
