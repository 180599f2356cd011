/*
 * Checks base64 both ways against known pairs, then feeds the decoder malformed texts, which must
 * come back as nullopt and not as partial bytes.
 */
#include <gtest/gtest.h>

#include "platform/text/base64.h"

namespace text {
namespace {

std::vector<uint8_t> bytesOf(std::string_view s) { return {s.begin(), s.end()}; }

TEST(Base64, EncodesAndDecodesTheStandardVectors) {
    const std::pair<const char*, const char*> cases[] = {
        {"", ""},         {"f", "Zg=="},         {"fo", "Zm8="},         {"foo", "Zm9v"},
        {"foob", "Zm9vYg=="}, {"fooba", "Zm9vYmE="}, {"foobar", "Zm9vYmFy"},
        {"\xfb\xff\xbf", "+/+/"},  // the last two letters of the alphabet
    };
    for (const auto& [plain, coded] : cases) {
        SCOPED_TRACE(plain);
        EXPECT_EQ(base64(bytesOf(plain)), coded);
        EXPECT_EQ(fromBase64(coded), bytesOf(plain));
    }
}

TEST(Base64, RefusesWhatIsNotPaddedBase64) {
    // Between them: lengths that are no multiple of four, a lone letter carrying only 6 bits,
    // padding before a letter, and characters outside the alphabet.
    for (const char* bad : {"Zg", "Zg=", "Zm9vY", "Z===", "Zg=A", "Z=g=", "Zm9v*mFy", "Zm 9v", "=Zm9"}) {
        SCOPED_TRACE(bad);
        EXPECT_EQ(fromBase64(bad), std::nullopt);
    }
}

}  // namespace
}  // namespace text
