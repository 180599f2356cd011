/*
 * Checks how the current locale is chosen from the environment or from an explicit call, and what
 * is derived from it: the decimal mark, the language code and the preferred language. Environment
 * and current locale are shared by the whole process, so the tests that change them hold an
 * EnvGuard, which puts both back on leaving.
 */
#include <cstdlib>
#include <gtest/gtest.h>
#include <string>
#include <vector>

#include "platform/text/locale.h"

namespace text {
namespace {

// Restores the environment variables a test changes.
class EnvGuard {
public:
    explicit EnvGuard(std::vector<std::string> names) : names_(std::move(names)) {
        for (const auto& n : names_) {
            const char* v = std::getenv(n.c_str());
            // Unset is kept as nullopt, apart from set but empty, so that each can be restored as
            // it was. The value is copied because a later setenv may invalidate the pointer from
            // getenv.
            saved_.push_back(v ? std::optional<std::string>(v) : std::nullopt);
        }
    }
    ~EnvGuard() {
        for (size_t i = 0; i < names_.size(); ++i) {
            if (saved_[i])
                setenv(names_[i].c_str(), saved_[i]->c_str(), 1);
            else
                unsetenv(names_[i].c_str());
        }
        // Comes after the variables are back, so that the locale is read from the restored
        // environment.
        setCurrentLocale("");
    }

private:
    std::vector<std::string> names_;
    std::vector<std::optional<std::string>> saved_;
};

TEST(CurrentLocale, ComesFromTheEnvironmentUntilSet) {
    EnvGuard guard({"LC_ALL", "LANG"});
    struct Case {
        const char* lcAll;
        const char* lang;
        std::string expected;
    };
    // An empty LC_ALL counts as unset and LANG decides. The codeset and modifier are cut off:
    // "de_AT.UTF-8@euro" gives "de_AT".
    const std::vector<Case> cases = {
        {nullptr, "de_DE.UTF-8", "de_DE"},
        {"sv_SE.UTF-8", "de_DE.UTF-8", "sv_SE"},  // LC_ALL wins
        {"", "de_AT.UTF-8@euro", "de_AT"},
        {nullptr, "C.UTF-8", "en_US_POSIX"},
        {nullptr, "POSIX", "en_US_POSIX"},
        {nullptr, nullptr, "en_US_POSIX"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << (c.lcAll ? c.lcAll : "-") << " / " << (c.lang ? c.lang : "-"));
        c.lcAll ? setenv("LC_ALL", c.lcAll, 1) : unsetenv("LC_ALL");
        c.lang ? setenv("LANG", c.lang, 1) : unsetenv("LANG");
        setCurrentLocale("");  // read the environment again
        EXPECT_EQ(currentLocale(), c.expected);
    }
    // A locale set explicitly holds even when the environment changes afterwards.
    setCurrentLocale("sv_SE");
    setenv("LC_ALL", "de_DE.UTF-8", 1);
    EXPECT_EQ(currentLocale(), "sv_SE");
}

TEST(CurrentLocale, DecimalCommaFollowsTheLocale) {
    // No variables to save; the guard is here for its destructor, which resets the current locale.
    EnvGuard guard({});
    for (const auto& [locale, comma] : std::vector<std::pair<std::string, bool>>{
             {"en_US", false}, {"de_DE", true}, {"sv_SE", true}, {"en_US_POSIX", false}, {"fr_FR", true}}) {
        setCurrentLocale(locale);
        EXPECT_EQ(usesDecimalComma(), comma) << locale;
    }
}

TEST(LanguageCode, IsTheLanguagePartOfALocaleOrTag) {
    const std::vector<std::pair<std::string, std::string>> cases = {
        {"pt-BR", "pt"}, {"de-CH", "de"}, {"de_CH.UTF-8", "de"}, {"sr_Latn_RS", "sr"},
        {"en", "en"},    {"sv_SE@euro", "sv"}, {"", ""},
    };
    for (const auto& [in, out] : cases) EXPECT_EQ(languageCode(in), out) << in;
}

TEST(PreferredLanguage, IsTheFirstOfLanguageElseTheCurrentLocale) {
    EnvGuard guard({"LANGUAGE"});
    setCurrentLocale("de_CH");
    unsetenv("LANGUAGE");
    EXPECT_EQ(preferredLanguage(), "de_CH");
    // LANGUAGE is a list parted by colons, and the first entry counts. Comparing only its language
    // code leaves open how the region is spelled.
    setenv("LANGUAGE", "pt_BR:en", 1);
    EXPECT_EQ(languageCode(preferredLanguage()), "pt");
    // An empty LANGUAGE is treated like an unset one, so the current locale answers again.
    setenv("LANGUAGE", "", 1);
    EXPECT_EQ(preferredLanguage(), "de_CH");
}

}  // namespace
}  // namespace text
