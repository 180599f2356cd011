#pragma once
// The values at the edges of a results graph's square, small and grey under the marks: the
// position as a part of the picture's width ("x 1" at the top, "x 0.5" half way) at the left, and
// the time from "0 s" at the bottom left to the tracked time at the bottom right.
#include <QRectF>

class QPainter;

namespace kit {

void drawGraphValues(QPainter& painter, const QRectF& square, int ipad, double seconds);

}  // namespace kit
