/*
 * Checks the HTML that ui::styledHtml makes by loading it into a QTextDocument and reading back
 * what Qt understood, instead of comparing markup. render() reduces the document to paragraph
 * texts and bold runs for the table of cases. The style tests ignore that summary and inspect the
 * formats in the document itself.
 */
#include <QTextBlock>
#include <QTextDocument>
#include <gtest/gtest.h>

#include "platform/ui/styled_text.h"

namespace {

// What a QLabel makes of the rich text: the paragraphs' texts, and the text of every bold run
// (touching runs joined).
struct Rendered {
    QStringList paragraphs;
    QStringList bold;
};

// The caller owns doc, so its blocks and formats can still be examined after the call. Qt may
// split one bold span into several fragments, so touching bold fragments are gathered in run and
// stored once a lighter fragment or the paragraph's end closes it.
Rendered render(const ui::StyledText& text, QTextDocument& doc) {
    doc.setHtml(ui::styledHtml(text));
    Rendered out;
    for (QTextBlock b = doc.begin(); b.isValid(); b = b.next()) {
        out.paragraphs << b.text();
        QString run;
        for (auto it = b.begin(); !it.atEnd(); ++it) {
            const QTextFragment f = it.fragment();
            if (f.charFormat().fontWeight() >= QFont::Bold) {
                run += f.text();
            } else if (!run.isEmpty()) {
                out.bold << run;
                run.clear();
            }
        }
        // A run that reaches the paragraph's end has no lighter fragment after it to close it;
        // without this line "short" with {3, 2} would lose its "rt".
        if (!run.isEmpty()) out.bold << run;
    }
    return out;
}

TEST(StyledText, ShowsTheTextWithItsBoldSpansAndParagraphs) {
    struct Case {
        const char* name;
        QString text;
        std::vector<ui::TextRange> bold;
        QStringList paragraphs;
        QStringList boldRuns;
    };
    // A range is a start and a length counted in the raw text, line breaks included: {8, 8} covers
    // characters 8 to 15, "distance", and {1, 3} in "ab\ncd" covers b, the break and c. A range
    // that runs past the end is dropped whole, not shortened: {3, 5} in the five letters of
    // "short" marks nothing, while {3, 2} just fits.
    const Case cases[] = {
        {"one span", "Set the distance first+", {{8, 8}}, {"Set the distance first+"}, {"distance"}},
        {"two spans", "Live Speed and Duroz I", {{0, 10}, {15, 7}}, {"Live Speed and Duroz I"}, {"Live Speed", "Duroz I"}},
        {"markup characters stay text", "a < b & c > d <b>x</b>", {}, {"a < b & c > d <b>x</b>"}, {}},
        {"spaces kept", "two  spaces", {}, {"two  spaces"}, {}},
        {"paragraphs", "Line one\nFast\r\nslow\rend", {}, {"Line one", "Fast", "slow", "end"}, {}},
        {"empty paragraph kept", "a\n\nb", {}, {"a", "", "b"}, {}},
        {"span across a break", "ab\ncd", {{1, 3}}, {"ab", "cd"}, {"b", "c"}},
        {"spans outside the text ignored", "short", {{3, 5}, {-1, 2}, {0, 0}, {5, 1}}, {"short"}, {}},
        {"span at the very end", "short", {{3, 2}}, {"short"}, {"rt"}},
        {"empty text", "", {{0, 1}}, {""}, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        QTextDocument doc;
        const Rendered r = render({c.text, ui::alertTextStyle(), c.bold}, doc);
        EXPECT_EQ(r.paragraphs, c.paragraphs);
        EXPECT_EQ(r.bold, c.boldRuns);
    }
}

TEST(StyledText, AlertStyleSetsSpacingAlignmentAndSize) {
    QTextDocument doc;
    render({"First paragraph\nsecond", ui::alertTextStyle(), {{0, 5}}}, doc);
    // Walks both paragraphs, since the block format has to be set on each one and not just the
    // first.
    for (QTextBlock b = doc.begin(); b.isValid(); b = b.next()) {
        SCOPED_TRACE(b.text().toStdString());
        const QTextBlockFormat f = b.blockFormat();
        EXPECT_EQ(f.lineHeightType(), QTextBlockFormat::LineDistanceHeight);
        EXPECT_DOUBLE_EQ(f.lineHeight(), 2);
        EXPECT_DOUBLE_EQ(f.bottomMargin(), 6);
        EXPECT_DOUBLE_EQ(f.topMargin(), 0);
        EXPECT_EQ(f.alignment() & Qt::AlignHorizontal_Mask, Qt::AlignLeft);
        for (auto it = b.begin(); !it.atEnd(); ++it) {
            EXPECT_EQ(it.fragment().charFormat().font().pixelSize(), 14);
            // No colour of its own: the palette's text colour follows light and dark appearance.
            EXPECT_FALSE(it.fragment().charFormat().hasProperty(QTextFormat::ForegroundBrush));
        }
    }
}

TEST(StyledText, AFixedColourAndCentringWhenAsked) {
    ui::TextStyle style = ui::alertTextStyle();
    style.colour = QColor(Qt::black);
    style.alignment = Qt::AlignHCenter;
    // The spacing comes out as the bottom margin, which is 6 in the unchanged alert style.
    style.paragraphSpacing = 0;
    QTextDocument doc;
    render({"Update", style, {}}, doc);
    const QTextBlock b = doc.begin();
    EXPECT_EQ(b.blockFormat().alignment() & Qt::AlignHorizontal_Mask, Qt::AlignHCenter);
    EXPECT_DOUBLE_EQ(b.blockFormat().bottomMargin(), 0);
    EXPECT_EQ(b.begin().fragment().charFormat().foreground().color(), QColor(Qt::black));
}

}  // namespace
