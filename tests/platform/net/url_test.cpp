/*
 * Compares percent-encoding, URL building and the shortening of an address with exact expected
 * texts, using tables and no network. Escaping works byte by byte, and the built URLs show it
 * applied to path and query but not to the base. The last test goes the other way and reduces a
 * full address to what may be shown.
 */
#include <gtest/gtest.h>
#include <string>
#include <vector>

#include "platform/net/url.h"

namespace net {
namespace {

// Escapes use upper-case hex, one per UTF-8 byte, so ö becomes %C3%B6. The explicit length 8 keeps
// the zero byte inside the string.
TEST(PercentEncode, EverythingOutsideTheUnreservedSetIsEscaped) {
    const std::vector<std::pair<std::string, std::string>> cases = {
        {"AZaz09-._~", "AZaz09-._~"},
        {"Q&A", "Q%26A"},
        {"a=b+c", "a%3Db%2Bc"},
        {"#1 / ?x", "%231%20%2F%20%3Fx"},
        {"100%", "100%25"},
        {"größe", "gr%C3%B6%C3%9Fe"},
        {"line\nfeed", "line%0Afeed"},
        {std::string("nul\0byte", 8), "nul%00byte"},
        {"", ""},
    };
    for (const auto& [in, out] : cases) EXPECT_EQ(percentEncode(in), out) << in;
}

// The second argument lists further characters to keep. The slash is not in it and is escaped; a
// kept percent sign would read as the start of an escape.
TEST(PercentEncode, ExtraKeptCharactersStayButPercentNeverDoes) {
    EXPECT_EQ(percentEncode("<h3>a&b</h3> (1+1)", "!$&'()*+,;=:[]"), "%3Ch3%3Ea&b%3C%2Fh3%3E%20(1+1)");
    EXPECT_EQ(percentEncode("50%", "%"), "50%25");
}

// Exactly one slash joins base and path, whichever side brings it. Repeated keys and empty values
// stay, in the given order.
TEST(BuildUrl, JoinsBasePathAndOrderedEncodedQuery) {
    struct Case {
        std::string base, path;
        std::vector<QueryItem> items;
        std::string expected;
    };
    const std::vector<Case> cases = {
        {"https://example.org", "/language/translate/v2",
         {{"key", "abc"}, {"source", "en"}, {"format", "text"}, {"target", "de"}, {"q", "Fast & slow = 2+2"}},
         "https://example.org/language/translate/v2?key=abc&source=en&format=text&target=de&q=Fast%20%26%20slow%20%3D%202%2B2"},
        {"https://example.org/", "/lookup", {{"id", "123"}}, "https://example.org/lookup?id=123"},
        {"https://example.org", "lookup", {}, "https://example.org/lookup"},
        {"https://example.org", "/a b/#c", {}, "https://example.org/a%20b/%23c"},
        {"https://example.org", "/p", {{"k y", "v&w=x"}, {"k y", ""}}, "https://example.org/p?k%20y=v%26w%3Dx&k%20y="},
    };
    for (const auto& c : cases) EXPECT_EQ(buildUrl(c.base, c.path, c.items), c.expected);
}

// The port goes as well, and an address without a path gets "/".
TEST(HostAndPath, LeavesOutQueryFragmentAndCredentials) {
    const std::vector<std::pair<std::string, std::string>> cases = {
        {"https://api.example.org/language/translate/v2?key=SECRET&q=x", "api.example.org/language/translate/v2"},
        {"https://user:pw@example.org/a/b#frag", "example.org/a/b"},
        {"http://127.0.0.1:8080/p?x=1", "127.0.0.1/p"},
        {"https://example.org", "example.org/"},
        {"no address at all", "(bad address)"},
        {"", "(bad address)"},
    };
    for (const auto& [in, out] : cases) EXPECT_EQ(hostAndPath(in), out) << in;
}

}  // namespace
}  // namespace net
