/*
 * Draws the tracked points as crosses with the fitted line over them into a transparent image,
 * working in points while the image holds size times the pixel ratio.
 */
#include "live/screens/speed_graph.h"

#include <QPainter>
#include <QPainterPath>
#include <cmath>

#include "kit/widgets/graph_values.h"

namespace live {

QImage drawSpeedGraph(const std::vector<ResultsPoint>& points, const Regression& fit, QSize size, int ipad,
                      double devicePixelRatio) {
    if (points.size() < 4 || size.isEmpty()) return {};
    // The side of the square comes from the width alone: with ipad 0, h is 2 and a width of 204
    // gives L = 200.
    const double h = ipad + 2;
    const double L = size.width() - 2 * h;
    const double t0 = points.front().time, tN = points.back().time;
    // The negated comparisons also refuse NaN, and a positive time span keeps the division below
    // from being by zero.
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
        // Position grows upwards while y grows downwards: with L = 200 and h = 2, position 0.25
        // lands at 200 * 0.75 + 2 = 152.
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

    // Kept off the left edge, where the fitted line starts.
    kit::drawGraphValues(painter, QRectF(4 * h, h, L - 3 * h, L), ipad, tN - t0);
    return image;
}

}  // namespace live
