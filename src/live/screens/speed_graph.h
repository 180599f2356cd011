#pragma once
// The results graph: each tracked point as an X, position against time in an L x L square inset
// by the marker's half-size h, and the fitted line across it; the axes' values at the edges: the
// tracked time at the bottom right, the position (0 to 1 of the picture's width) at the left.
#include <QImage>
#include <QSize>
#include <vector>

#include "live/speed_fit.h"

namespace live {

// Null when there are fewer than 4 points, the points span no time, or the size leaves no room.
// `ipad` makes the markers larger. The picture is drawn at `devicePixelRatio`.
QImage drawSpeedGraph(const std::vector<ResultsPoint>& points, const Regression& fit, QSize size, int ipad,
                      double devicePixelRatio);

}  // namespace live
