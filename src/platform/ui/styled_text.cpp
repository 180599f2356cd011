/*
 * Turns plain text with one paragraph style and bold spans into HTML for a QLabel. The style
 * becomes one CSS string repeated on each paragraph. The text is walked once, gathering characters
 * of equal weight into runs and runs into paragraphs; escaping is done per run, so the tags added
 * around it stay markup.
 */
#include "platform/ui/styled_text.h"

#include <QLabel>

namespace ui {
namespace {

QString alignmentCss(Qt::Alignment a) {
    if (a & Qt::AlignHCenter) return QStringLiteral("center");
    if (a & Qt::AlignRight) return QStringLiteral("right");
    if (a & Qt::AlignJustify) return QStringLiteral("justify");
    return QStringLiteral("left");
}

QString paragraphCss(const TextStyle& s) {
    // QString::arg fills the lowest-numbered marker left, not the next one in the text, so the
    // fourth value, headIndent, lands in margin-left.
    QString css = QStringLiteral("margin-top:0px; margin-bottom:%1px; margin-left:%4px; margin-right:0px; "
                                 "text-align:%2; font-size:%3px; white-space:pre-wrap;")
                      .arg(s.paragraphSpacing)
                      .arg(alignmentCss(s.alignment))
                      .arg(s.pointSize)
                      .arg(s.headIndent);
    // A hanging indent: with headIndent 12 the margin moves every line right by 12 and the first
    // line goes back by 12, to start at 0.
    if (s.headIndent > 0) css += QStringLiteral(" text-indent:%1px;").arg(-s.headIndent);
    if (s.lineSpacing > 0)
        css += QStringLiteral(" line-height:%1px; -qt-line-height-type:line-distance;").arg(s.lineSpacing);
    if (s.colour) css += QStringLiteral(" color:%1;").arg(s.colour->name(QColor::HexRgb));
    return css;
}

bool isParagraphBreak(QChar c) { return c == u'\n' || c == u'\r' || c == QChar(0x2029); }

}  // namespace

TextStyle alertTextStyle() {
    TextStyle s;
    s.lineSpacing = 2;
    s.paragraphSpacing = 6;
    s.alignment = Qt::AlignLeft;
    s.pointSize = 14;
    return s;
}

QString styledHtml(const StyledText& styled) {
    const QString& text = styled.text;
    // One flag per UTF-16 unit, so overlapping spans simply merge.
    std::vector<bool> bold(static_cast<size_t>(text.size()), false);
    for (const TextRange& r : styled.bold) {
        // Subtracting avoids overflow in start + length. In a text of 10 units, start 8 with
        // length 2 passes, as 8 > 8 is false, and start 9 is skipped.
        if (r.start < 0 || r.length <= 0 || r.start > text.size() - r.length) continue;
        for (int i = r.start; i < r.start + r.length; ++i) bold[static_cast<size_t>(i)] = true;
    }

    const QString css = paragraphCss(styled.style);
    QString html;
    QString paragraph;  // the current paragraph's HTML
    QString run;
    bool runBold = false;
    // Closes the run in the weight it was gathered with, so it must be called before runBold
    // changes.
    auto flush = [&] {
        if (run.isEmpty()) return;
        const QString escaped = run.toHtmlEscaped();
        paragraph += runBold ? QStringLiteral("<b>") + escaped + QStringLiteral("</b>") : escaped;
        run.clear();
    };
    auto endParagraph = [&] {
        flush();
        // An empty paragraph needs saying so, or the rich-text reader drops it.
        if (paragraph.isEmpty())
            html += QStringLiteral("<p style=\"-qt-paragraph-type:empty; %1\"><br/></p>").arg(css);
        else
            html += QStringLiteral("<p style=\"%1\">").arg(css) + paragraph + QStringLiteral("</p>");
        paragraph.clear();
    };
    for (qsizetype i = 0; i < text.size(); ++i) {
        const QChar c = text[i];
        if (isParagraphBreak(c)) {
            if (c == u'\r' && i + 1 < text.size() && text[i + 1] == u'\n') ++i;
            endParagraph();
            continue;
        }
        if (c == QChar(0x2028)) {  // a line break inside the paragraph
            flush();
            paragraph += QStringLiteral("<br/>");
            continue;
        }
        // A character made of two UTF-16 units keeps the style of its first unit.
        if (!c.isLowSurrogate() && bold[static_cast<size_t>(i)] != runBold) {
            flush();
            runBold = bold[static_cast<size_t>(i)];
        }
        run += c;
    }
    // The last paragraph has no break after it, so it is ended here. An empty text thus gives one
    // empty paragraph, and a text ending in a break gives an empty one at the end.
    endParagraph();
    return html;
}

void setStyledText(QLabel* label, const StyledText& text) {
    label->setTextFormat(Qt::RichText);
    label->setWordWrap(true);
    label->setAlignment(text.style.alignment | Qt::AlignTop);
    label->setText(styledHtml(text));
}

}  // namespace ui
