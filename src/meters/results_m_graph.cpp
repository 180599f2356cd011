/*
 * Scales tracked points into the graph's square and fits a line to them in one pass. Each early
 * return hands back what is known so far, so callers must expect missing marks or line ends.
 */
#include "meters/results_m_graph.h"

#include <algorithm>
#include <cmath>

#include "kit/line_fit.h"

namespace meters {

ResultsMGraph resultsMGraph(const std::vector<double>& timeArray, const std::vector<double>& posArray,
                            double recWidth, double width, int ipad) {
    ResultsMGraph graph;
    graph.half = 2.0 * ipad + 2;
    const double t = graph.half;
    const double L = width - 2 * t;
    const size_t n = std::min(timeArray.size(), posArray.size());
    if (n == 0 || !(L > 0) || !(recWidth > 0) || !std::isfinite(recWidth)) return graph;
    const double T = timeArray[n - 1];
    graph.lastTime = T;
    if (!(T > 0) || !std::isfinite(T)) return graph;

    // Width 104 and t 2 give L 100: time 1 of 2 at position 0.25 of a recWidth of 1 lands at x 52,
    // y 77.
    auto place = [&](double time, double pos) { return GraphPoint{L * time / T + t, L * (1 - pos / recWidth) + t}; };
    kit::LineSums sums;
    for (size_t i = 0; i < n; ++i) {
        if (!std::isfinite(timeArray[i]) || !std::isfinite(posArray[i])) continue;
        // Points outside the graph still count in the fit; only their marks are dropped.
        sums.add(timeArray[i], posArray[i]);
        const GraphPoint p = place(timeArray[i], posArray[i]);
        if (p.x > 0 && p.x < width && p.y > 0 && p.y < width) graph.marks.push_back(p);
    }
    if (sums.count() < 2) return graph;
    const kit::Line line = sums.fit();
    if (!std::isfinite(line.b) || !std::isfinite(line.c)) return graph;
    // The ends are not clipped and may lie outside the graph.
    graph.lineFrom = place(0, line.c);
    graph.lineTo = place(T, line.c + line.b * T);
    return graph;
}

}  // namespace meters
