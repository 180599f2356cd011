/*
 * Finds the bold spans with a regular expression, then walks the text once, dropping marks and
 * cutting it into runs wherever boldness changes. Positions are UTF-16 units throughout, as ICU
 * counts them, and each run is turned back into UTF-8 when it is flushed.
 */
#include "kit/help_markup.h"

#include <memory>
#include <utility>

#include <unicode/regex.h>
#include <unicode/unistr.h>

namespace kit {
namespace {

// [start, end) of each span in UTF-16 units, its "#" marks included.
std::vector<std::pair<int32_t, int32_t>> boldSpans(const icu::UnicodeString& text) {
    std::vector<std::pair<int32_t, int32_t>> spans;
    UErrorCode status = U_ZERO_ERROR;
    static const icu::UnicodeString pattern(u"(\\#\\w+(\\s\\w+)*\\#)");
    std::unique_ptr<icu::RegexMatcher> matcher(new icu::RegexMatcher(pattern, text, 0, status));
    // Without a matcher the text is still shown, with its marks removed and nothing bold.
    if (U_FAILURE(status)) return spans;
    while (matcher->find(status) && U_SUCCESS(status)) {
        const int32_t start = matcher->start(status);
        const int32_t end = matcher->end(status);
        if (U_FAILURE(status)) break;
        spans.emplace_back(start, end);
    }
    return spans;
}

}  // namespace

HelpText helpMarkup(std::string_view helpText) {
    const icu::UnicodeString text =
        icu::UnicodeString::fromUTF8(icu::StringPiece(helpText.data(), static_cast<int32_t>(helpText.size())));
    const auto spans = boldSpans(text);

    HelpText out;
    icu::UnicodeString run;
    bool runBold = false;
    // Appends to shown and runs together, so the runs joined always equal the shown text; empty
    // runs are skipped.
    auto flush = [&] {
        if (run.isEmpty()) return;
        std::string utf8;
        run.toUTF8String(utf8);
        out.shown += utf8;
        out.runs.push_back({std::move(utf8), runBold});
        run.remove();
    };

    size_t span = 0;
    for (int32_t i = 0; i < text.length(); ++i) {
        while (span < spans.size() && spans[span].second <= i) ++span;
        const char16_t unit = text.charAt(i);
        if (unit == u'#') continue;  // marks are never shown, matched or not
        // Both marks lie outside the bold part: in "Set the #distance# first" the span is [8, 18)
        // and units 9 to 16 are bold. Boldness changes only next to a mark, so a surrogate pair is
        // never split between runs.
        const bool bold = span < spans.size() && spans[span].first < i && i < spans[span].second - 1;
        if (bold != runBold) {
            flush();
            runBold = bold;
        }
        run.append(unit == u'_' ? char16_t(u'+') : unit);
    }
    flush();
    return out;
}

}  // namespace kit
