#pragma once
// Text with a paragraph style and bold spans, turned into the rich text a QLabel shows.
#include <QColor>
#include <QString>
#include <optional>
#include <vector>

class QLabel;

namespace ui {

// A span of the text, in QString (UTF-16) positions.
struct TextRange {
    int start = 0;
    int length = 0;
};

struct TextStyle {
    double lineSpacing = 0;       // points added between the lines of a paragraph
    double paragraphSpacing = 0;  // points after each paragraph
    double headIndent = 0;        // points every line but a paragraph's first is indented by
    Qt::Alignment alignment = Qt::AlignLeft;
    double pointSize = 14;        // system font; points are logical pixels
    std::optional<QColor> colour; // none: the palette's text colour (follows light and dark appearance)
};

// The message style of every alert: line spacing 2, paragraph spacing 6, left aligned, system font 14.
TextStyle alertTextStyle();

struct StyledText {
    QString text;
    TextStyle style;
    std::vector<TextRange> bold;  // a span not wholly inside the text is ignored
};

// Rich text (HTML) for a QLabel: one paragraph per line break ("\n", "\r\n", "\r", U+2029), spaces
// kept as typed, markup characters in the text shown as themselves.
QString styledHtml(const StyledText& text);

// Shows the text on the label (rich text format, word wrap on).
void setStyledText(QLabel* label, const StyledText& text);

}  // namespace ui
