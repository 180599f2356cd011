/*
 * Checks how text becomes a request to a translation service, how the JSON reply becomes text
 * again, and how addresses on the product site are put together. Builders return no address when a
 * setting they need is empty, so a caller has nothing to send. The tests compare plain strings and
 * use no network; only the one for the target language changes process state, the LANGUAGE
 * variable.
 */
#include <cstdlib>
#include <gtest/gtest.h>

#include "kit/product_site.h"
#include "kit/translation.h"
#include "platform/text/locale.h"

namespace kit {
namespace {

const TranslationService kService{"https://translate.example", "k3y"};

TEST(TranslationRequest, SendsTheWholeTextAsOneEncodedValue) {
    // Left bare, the & and # would end the q value early, and a + in a query is commonly read as a
    // space.
    EXPECT_EQ(translationUrl(kService, "de", "Set the #distance# first_ & go: a+b=c?"),
              "https://translate.example/language/translate/v2?key=k3y&source=en&format=text&target=de"
              "&q=Set%20the%20%23distance%23%20first_%20%26%20go%3A%20a%2Bb%3Dc%3F");
    // Encoding goes byte by byte: the two UTF-8 bytes of one letter become %C3%A5.
    EXPECT_EQ(translationUrl(kService, "sv", "\xc3\xa5\n"),
              "https://translate.example/language/translate/v2?key=k3y&source=en&format=text&target=sv&q=%C3%A5%0A");
}

TEST(TranslationRequest, NothingIsSentWithoutServiceKeyOrLanguage) {
    EXPECT_EQ(translationUrl({"https://translate.example", ""}, "de", "text"), std::nullopt);
    EXPECT_EQ(translationUrl({"", "k3y"}, "de", "text"), std::nullopt);
    EXPECT_EQ(translationUrl(kService, "", "text"), std::nullopt);
}

TEST(TranslationRequest, TargetIsTheFirstPreferredLanguage) {
    const char* old = std::getenv("LANGUAGE");
    // Copied before the first setenv, which may invalidate the text that getenv's pointer refers
    // to. Afterwards the pointer only tells whether the variable was set at all.
    std::string saved = old ? old : "";
    // LANGUAGE holds a colon-separated list in order of preference. The region is cut off after an
    // underscore as well as after a hyphen.
    setenv("LANGUAGE", "pt_BR:en", 1);
    EXPECT_EQ(translationTarget(), "pt");
    setenv("LANGUAGE", "de-CH", 1);
    EXPECT_EQ(translationTarget(), "de");
    if (old) setenv("LANGUAGE", saved.c_str(), 1); else unsetenv("LANGUAGE");
}

TEST(TranslationReply, TakesTheLastTranslatedTextTypeChecked) {
    // Entries without the text are passed over, so "eins" survives a later entry that lacks it. A
    // wrong type at some level, or JSON that breaks off, gives no text.
    struct Case {
        const char* reply;
        std::optional<std::string> text;
    } cases[] = {
        {R"({"data":{"translations":[{"translatedText":"Hallo"}]}})", "Hallo"},
        {R"({"data":{"translations":[{"translatedText":"eins"},{"translatedText":"zwei"}]}})", "zwei"},
        {R"({"data":{"translations":[{"translatedText":"eins"},{"detected":"en"}]}})", "eins"},
        {R"({"data":{"translations":[{"translatedText":"#Tempo# 5 & <b>"}]}})", "#Tempo# 5 & <b>"},
        {R"({"data":{"translations":[]}})", std::nullopt},
        {R"({"data":{"translations":[{"translatedText":42}]}})", std::nullopt},
        {R"({"data":{"translations":{"translatedText":"x"}}})", std::nullopt},
        {R"({"data":[{"translations":[]}]})", std::nullopt},
        {R"({"error":{"code":403,"message":"bad key"}})", std::nullopt},
        {R"({"data":{"translations":[{"translatedText":"cut)", std::nullopt},
        {"not json", std::nullopt},
        {"", std::nullopt},
    };
    for (const auto& k : cases) {
        SCOPED_TRACE(k.reply);
        EXPECT_EQ(parseTranslation(k.reply), k.text);
    }
    // The reply is well-formed JSON, so only the length, one character over the limit, can refuse
    // it.
    const std::string longText(kTranslatedTextLimit + 1, 'a');
    EXPECT_EQ(parseTranslation(R"({"data":{"translations":[{"translatedText":")" + longText + "\"}]}}"), std::nullopt);
}

TEST(ProductSite, TranslatePageGetsAnEscapedFragmentFullyEncoded) {
    EXPECT_EQ(translateFragment("Speed", "Line one\nFast & slow"), "<h3>Speed</h3>Line one<br>Fast and slow");
    // The & becomes "and" before the other characters are escaped; the other way round, the & of
    // "&lt;" would be replaced as well.
    EXPECT_EQ(translateFragment("Q&A", "<script>alert('x')</script> \"y\""),
              "<h3>QandA</h3>&lt;script&gt;alert(&#39;x&#39;)&lt;/script&gt; &quot;y&quot;");
    EXPECT_EQ(translatePageUrl("https://site.example", "Speed", "Line one\nFast & slow"),
              "https://site.example/guide/translate.php?info="
              "%3Ch3%3ESpeed%3C%2Fh3%3ELine%20one%3Cbr%3EFast%20and%20slow");
    EXPECT_EQ(translatePageUrl("https://site.example", "a+b=c", "#1"),
              "https://site.example/guide/translate.php?info=%3Ch3%3Ea%2Bb%3Dc%3C%2Fh3%3E%231");
}

TEST(ProductSite, PageAddresses) {
    EXPECT_EQ(translatedGuideUrl("https://site.example", "live speed.html"),
              "https://site.example/guide/quorvex/info.php?fil=live%20speed.html");
    // The base ends in a slash here, and the address must not get a second one.
    EXPECT_EQ(videoPageUrl("https://site.example/"), "https://site.example/guide/quorvex/videoframe.html");
    EXPECT_EQ(homePageUrl("https://site.example"), "https://site.example");
    EXPECT_EQ(translatePageUrl("", "t", "m"), std::nullopt);
    EXPECT_EQ(translatedGuideUrl("", "a.html"), std::nullopt);
    EXPECT_EQ(videoPageUrl(""), std::nullopt);
    EXPECT_EQ(homePageUrl(""), std::nullopt);
}

}  // namespace
}  // namespace kit
