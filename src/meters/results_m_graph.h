#pragma once
// The Duroz I results graph: each tracked point as an X, position against time in an L x L square
// inset by the marker's half-size t (L = the graph's width - 2t), time 0 at the left and the last
// time at the right, the entry edge (position 0) at the bottom; and the least-squares line of
// position on time across it.
#include <optional>
#include <vector>

namespace meters {

struct GraphPoint {
    double x = 0, y = 0;
};

struct ResultsMGraph {
    double half = 2;                 // t: the marker's half-size, 2 or 4 on a pad
    std::vector<GraphPoint> marks;   // the centres of the points inside the square
    std::optional<GraphPoint> lineFrom, lineTo;  // the fitted line, from time 0 to the last time
    double lastTime = 0;             // seconds at the right edge
};

// Points beyond the lists' common length, or whose place is not finite or lies outside the graph,
// are left out. No line from fewer than 2 points, a last time that is not above 0, or points that
// give no slope; nothing at all without a frame width.
ResultsMGraph resultsMGraph(const std::vector<double>& timeArray, const std::vector<double>& posArray,
                            double recWidth, double width, int ipad);

}  // namespace meters
