/*
 * Writes four labels into one rectangle, each put at its edge by alignment flags alone.
 */
#include "kit/widgets/graph_values.h"

#include <QPainter>

#include "kit/number_texts.h"

namespace kit {

void drawGraphValues(QPainter& painter, const QRectF& square, int ipad, double seconds) {
    painter.save();
    QFont font = painter.font();
    // With ipad 0 the text is 10 pixels high, with 1 it is 13.
    font.setPixelSize(10 + 3 * ipad);
    painter.setFont(font);
    painter.setPen(QColor(200, 200, 205, 200));
    painter.drawText(square, Qt::AlignLeft | Qt::AlignTop, QStringLiteral("x 1"));
    painter.drawText(square, Qt::AlignLeft | Qt::AlignVCenter, QStringLiteral("x 0.5"));
    painter.drawText(square, Qt::AlignLeft | Qt::AlignBottom, QStringLiteral("0 s"));
    painter.drawText(square, Qt::AlignRight | Qt::AlignBottom, QString::fromStdString(formatNumber(2, seconds) + " s"));
    painter.restore();
}

}  // namespace kit
