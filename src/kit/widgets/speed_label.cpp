/*
 * Shows a speed as rich text in one label, its whole part and its fraction in two sizes.
 */
#include "kit/widgets/speed_label.h"

#include <QLabel>

#include "kit/speed_figures.h"

namespace kit {

namespace {

QString htmlEscaped(const std::string& s) { return QString::fromStdString(s).toHtmlEscaped(); }

}  // namespace

void showSpeedFigures(QLabel* label, const std::string& speedText, int decimals) {
    // pixelSize() is -1 for a font set in points, hence the fallback of 110.
    const int p = label->font().pixelSize() > 0 ? label->font().pixelSize() : 110;
    const auto [whole, fraction] = splitSpeedFigures(speedText, decimals);
    QString html = QStringLiteral("<span style=\"font-size:%1px; font-weight:100; letter-spacing:-3px\">%2</span>")
                       .arg(p)
                       .arg(htmlEscaped(whole));
    // No second span without a fraction. At 110 pixels the fraction gets int(88.5) = 88.
    if (!fraction.empty())
        html += QStringLiteral("<span style=\"font-size:%1px; font-weight:100; letter-spacing:-2px\">%2</span>")
                    .arg(int(p * 0.8 + 0.5))
                    .arg(htmlEscaped(fraction));
    label->setText(html);
}

}  // namespace kit
