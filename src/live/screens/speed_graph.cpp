#include "live/screens/speed_graph.h"

#include <QPainter>
#include <QPainterPath>
#include <cmath>

#include "kit/number_texts.h"

namespace live {

QImage drawSpeedGraph(const std::vector<ResultsPoint>& points, const Regression& fit, QSize size, int ipad,
                      double devicePixelRatio) {
    if (points.size() < 4 || size.isEmpty()) return {};
    const double h = ipad + 2;
    const double L = size.width() - 2 * h;
    const double t0 = points.front().time, tN = points.back().time;
    if (!(L > 0) || !(tN > t0) || !std::isfinite(tN - t0)) return {};

    const double dpr = devicePixelRatio > 0 ? devicePixelRatio : 1;
    QImage image(size * dpr, QImage::Format_ARGB32_Premultiplied);
    image.setDevicePixelRatio(dpr);
    image.fill(Qt::transparent);
    QPainter painter(&image);
    painter.setRenderHint(QPainter::Antialiasing);

    QPainterPath marks;
    for (const ResultsPoint& p : points) {
        const double x = L * (p.time - t0) / (tN - t0) + h;
        const double y = L * (1 - p.pos) + h;
        if (!std::isfinite(x) || !std::isfinite(y)) continue;
        marks.moveTo(x - h, y - h);
        marks.lineTo(x + h, y + h);
        marks.moveTo(x + h, y - h);
        marks.lineTo(x - h, y + h);
    }
    painter.setPen(QPen(QColor(240, 195, 48), 2));
    painter.drawPath(marks);

    const double y0 = L * (1 - (fit.slope * t0 + fit.yCross)) + h;
    const double yN = L * (1 - (fit.slope * tN + fit.yCross)) + h;
    if (std::isfinite(y0) && std::isfinite(yN)) {
        painter.setPen(QPen(QColor::fromRgbF(0.968f, 0.672f, 0.065f), h / 2));
        painter.drawLine(QPointF(0, y0), QPointF(L, yN));
    }

    // The values, small and grey under the marks' colour; kept off the left edge, where the
    // fitted line starts.
    QFont font = painter.font();
    font.setPixelSize(10 + 3 * ipad);
    painter.setFont(font);
    painter.setPen(QColor(200, 200, 205, 200));
    const QRectF inner(4 * h, h, L - 3 * h, L);  // the plot's square
    painter.drawText(inner, Qt::AlignLeft | Qt::AlignTop, QStringLiteral("x 1"));
    painter.drawText(inner, Qt::AlignLeft | Qt::AlignVCenter, QStringLiteral("x 0.5"));
    painter.drawText(inner, Qt::AlignLeft | Qt::AlignBottom, QStringLiteral("0 s"));
    painter.drawText(inner, Qt::AlignRight | Qt::AlignBottom,
                     QString::fromStdString(kit::formatNumber(2, tN - t0) + " s"));
    return image;
}

}  // namespace live
