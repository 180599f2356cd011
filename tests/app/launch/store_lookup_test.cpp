/*
 * Pins down the text functions behind the store lookup: comparing versions, taking a version out
 * of a reply and building page addresses. They are called directly, with no network, so a reply is
 * just a string here. Unusable input is expected to give false or nullopt, not an error.
 */
#include <gtest/gtest.h>

#include "app/launch/store_lookup.h"

namespace app {
namespace {

// Parts compare as numbers from the left: 12.10 beats 12.2 though it sorts lower as text, and a
// lacking part counts as zero, so 12.2.0 is not newer. A malformed candidate is never newer, even
// where its leading number would win.
TEST(StoreVersion, ComparesDotSeparatedWholeNumbers) {
    struct Case {
        const char* candidate;
        const char* current;
        bool newer;
    } cases[] = {
        {"12.3", "12.2", true},   {"12.2", "12.2", false}, {"12.10", "12.2", true}, {"12.2", "12.10", false},
        {"13", "12.2", true},     {"12.2.1", "12.2", true}, {"12.2.0", "12.2", false}, {"12.1.9", "12.2", false},
        {"012.3", "12.2", true},  {"", "12.2", false},     {"12..3", "12.2", false}, {"12.3b", "12.2", false},
        {"v13", "12.2", false},   {" 13", "12.2", false},  {"13.", "12.2", false},   {"-13", "12.2", false},
        {"1234567890", "12.2", false},  // a part too long to be a version
    };
    for (const auto& k : cases) {
        SCOPED_TRACE(testing::Message() << k.candidate << " vs " << k.current);
        EXPECT_EQ(isNewerVersion(k.candidate, k.current), k.newer);
    }
}

TEST(StoreVersion, ReadsTheFirstResultsVersionTypeChecked) {
    struct Case {
        const char* reply;
        std::optional<std::string> version;
    } cases[] = {
        {R"({"resultCount":1,"results":[{"version":"12.3","x":1}]})", "12.3"},
        {R"({"results":[{"version":"12.3"},{"version":"99"}]})", "12.3"},
        {R"({"results":[]})", std::nullopt},
        {R"({"results":[{"version":12.3}]})", std::nullopt},
        {R"({"results":{"version":"12.3"}})", std::nullopt},
        {R"({"results":["12.3"]})", std::nullopt},
        {R"([{"version":"12.3"}])", std::nullopt},
        {R"({"results":[{"version":"12.3"}])", std::nullopt},
        {"", std::nullopt},
        {"<html>busy</html>", std::nullopt},
    };
    for (const auto& k : cases) {
        SCOPED_TRACE(k.reply);
        EXPECT_EQ(storeVersion(k.reply), k.version);
    }
    // Well-formed JSON with a usable version, so only its length can be what refuses it: the
    // padding alone fills the limit.
    std::string huge = R"({"results":[{"version":"99"}],"pad":")" + std::string(kStoreReplyLimit, 'x') + "\"}";
    EXPECT_EQ(storeVersion(huge), std::nullopt);
}

// The base's closing slash is not doubled, and the id is percent-encoded, so 12&x=1 stays one
// value instead of adding a parameter.
TEST(StorePages, BuildAddressesWithEncodedValues) {
    EXPECT_EQ(storeLookupUrl("https://store.example", "123456"), "https://store.example/lookup?id=123456");
    EXPECT_EQ(storeLookupUrl("https://store.example/", "12&x=1"), "https://store.example/lookup?id=12%26x%3D1");
    EXPECT_EQ(productPageUrl("https://store.example", "123456"), "https://store.example/app/lumidor/id123456?mt=8");
    EXPECT_EQ(reviewPageUrl("https://store.example", "123456"),
              "https://store.example/WebObjects/MZStore.woa/wa/viewContentsUserReviews"
              "?id=123456&pageNumber=0&sortOrdering=2&type=Purple%20Software&mt=8");
    EXPECT_EQ(storeLookupUrl("", "123456"), std::nullopt);
    EXPECT_EQ(storeLookupUrl("https://store.example", ""), std::nullopt);
    EXPECT_EQ(reviewPageUrl("https://store.example", ""), std::nullopt);
}

}  // namespace
}  // namespace app
