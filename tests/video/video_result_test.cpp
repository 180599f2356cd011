/*
 * Sends three results through toDictionary and videoResultFrom: one calculated from a synthetic
 * track, one made of extreme values and one default-built. Each dictionary must have exactly the
 * listed keys in their listed forms, and the result must come back equal.
 */
#include "video/video_result.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <string>

#include "video/video_calc.h"

namespace video {
namespace {

// The record's stored form: every key with its value form, and the result read back whole.
TEST(ResultDict, StoredFormKeepsEachKeysFormAndReadsBackWhole) {
    // These stand for float, double and std::string, in that order.
    enum Form { single, number, text };
    const std::pair<const char*, Form> forms[] = {
        {"speed", single},      {"midSpeed", number}, {"speedUnit", text},   {"distCorr", single},
        {"acc", single},        {"speedChange", single}, {"confidence", single}, {"lastTime", number},
        {"alpha0", number},     {"alpha1", number},   {"regErr", number},    {"speedSlope", number},
        {"speedLevel", number},
    };
    // Ties the table to the program's key list, so a key added there fails here until its form is
    // listed.
    ASSERT_EQ(std::size(forms), kResultDictKeys.size());

    // A computed result, and one of awkward values: the smallest and largest, thirds, negative zero.
    BlobArray track;
    // Twelve points 1/120 s apart, with x steps growing from 9.51 to 9.71, give a smooth track
    // that calcResult accepts.
    for (int i = 0; i < 12; ++i) track.push_back(blobFoundEntry(100 + 9.5 * i + 0.01 * i * i, 300 + i / 3.0, i / 120.0, 20));
    const CalcOutcome calc = calcResult(track, std::nullopt, {25, 0.3048f, 0.9f, 2, {}, 1});
    ASSERT_TRUE(calc.accepted());
    // The values follow the order of the fields, so acc receives the negative zero.
    VideoResult awkward{std::numeric_limits<float>::denorm_min(),
                        1.0 / 3,
                        " knot",
                        std::numeric_limits<float>::max(),
                        -0.0f,
                        -1e-30f,
                        1.0f / 3,
                        0.1 + 0.2,
                        -89.99999999999999,
                        std::numeric_limits<double>::min(),
                        std::numeric_limits<double>::max(),
                        -5.342242744829429,
                        962.540669738388};
    for (const VideoResult& r : {calc.resultDict, awkward, VideoResult{}}) {
        SCOPED_TRACE(r.speedUnit);
        const store::Dictionary d = toDictionary(r);
        ASSERT_EQ(d.size(), kResultDictKeys.size());
        for (const auto& [key, form] : forms) {
            ASSERT_TRUE(d.count(key)) << key;
            const store::Value& v = d.at(key);
            EXPECT_TRUE(form == single ? v.is<float>() : form == number ? v.is<double>() : v.is<std::string>())
                << key;
        }
        const VideoResult back = videoResultFrom(d);
        EXPECT_EQ(back, r);
        // Negative and positive zero compare equal, so the comparison above can't notice a lost
        // sign.
        EXPECT_EQ(std::signbit(back.acc), std::signbit(r.acc));
    }
    // The unit is stored with its leading space.
    EXPECT_EQ(toDictionary(calc.resultDict).at("speedUnit"), store::Value(" mph"));
    EXPECT_EQ(toDictionary(calc.resultDict).at("speed"), store::Value(calc.speed));
}

}  // namespace
}  // namespace video
