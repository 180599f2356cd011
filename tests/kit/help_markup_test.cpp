/*
 * Checks how help text with # and _ marks becomes bold and plain runs plus the text shown. A table
 * compares the exact runs, and a separate test feeds in a malformed byte.
 */
#include <gtest/gtest.h>

#include "kit/help_markup.h"

namespace kit {
namespace {

// Marks that form no span still disappear: "Step # 2" becomes "Step  2" with both spaces kept, and
// "###" leaves no runs at all.
TEST(HelpMarkup, ShowsSpansBoldWithoutMarksAndUnderscoreAsPlus) {
    struct Case {
        const char* name;
        const char* help;
        std::vector<TextRun> runs;
    } cases[] = {
        {"one word, trailing underscore", "Set the #distance# first_",
         {{"Set the ", false}, {"distance", true}, {" first+", false}}},
        {"two spans of several words", "#Live Speed# and #Duroz I#",
         {{"Live Speed", true}, {" and ", false}, {"Duroz I", true}}},
        {"underscore inside a span", "Press #A_B# now", {{"Press ", false}, {"A+B", true}, {" now", false}}},
        {"lone mark before a span does not move it", "Step # 2: set #the distance# here",
         {{"Step  2: set ", false}, {"the distance", true}, {" here", false}}},
        {"a pair around a decimal number is no span", "Use #1.5# m or #more#",
         {{"Use 1.5 m or ", false}, {"more", true}}},
        {"two spaces between words end no span", "#a  b# c", {{"a  b c", false}}},
        {"non-ASCII words", "Die #Geschwindigkeit über# alles",
         {{"Die ", false}, {"Geschwindigkeit über", true}, {" alles", false}}},
        {"no markup", "Plain text", {{"Plain text", false}}},
        {"only marks", "###", {}},
    };
    for (const auto& k : cases) {
        SCOPED_TRACE(k.name);
        HelpText h = helpMarkup(k.help);
        EXPECT_EQ(h.runs, k.runs);
        // The shown text must equal the runs joined in order, so positions in one match the other.
        std::string joined;
        for (const auto& r : k.runs) joined += r.text;
        EXPECT_EQ(h.shown, joined);
    }
}

TEST(HelpMarkup, InvalidUtf8DoesNotBreakLaterSpans) {
    // The byte 0xff never occurs in valid UTF-8; the span after it must still come out bold.
    HelpText h = helpMarkup("bad \xff byte #bold#");
    ASSERT_FALSE(h.runs.empty());
    EXPECT_EQ(h.runs.back(), (TextRun{"bold", true}));
}

}  // namespace
}  // namespace kit
