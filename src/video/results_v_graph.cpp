/*
 * Computes the points, line and axis labels of the results graph, for speed or for distance over
 * time. resultsGraph keeps the entries where the object was found, checks that there is something
 * to draw and passes them to one of the two graph builders. Coordinates lie in a square of side W
 * with y counting down from the top. graphAxisValues then converts the full scale, still in the
 * track's own pixels, to the user's units.
 */
#include "video/results_v_graph.h"

#include <cmath>

#include "kit/number_texts.h"
#include "video/results_v_text.h"

namespace video {

namespace {

double between(const blobDict& a, const blobDict& b) { return std::hypot(b.xm - a.xm, b.ym - a.ym); }

// Drops the infinities and NaN that a division by zero leaves, as well as points on or beyond the
// top and left edges.
bool shown(const PointF& p) { return std::isfinite(p.x) && std::isfinite(p.y) && p.x > 0 && p.y > 0; }

void speedGraph(const BlobArray& v, const VideoResult& resultDict, double T, int W,
                ResultsGraph& out) {
    const double level = resultDict.speedLevel, slope = resultDict.speedSlope;
    // Full scale: twice the fitted speed at mid-time.
    const float V = 2 * (static_cast<float>(slope) * static_cast<float>(T) / 2 + static_cast<float>(level));
    // With level 10, slope -2 and T 1, V is 2 * (-1 + 10) = 18, so the line passes half height at
    // mid-time.
    out.fullScale = V;
    // Entries are compared P apart, which evens out jitter in long tracks: 1 apart below 50
    // entries, 3 apart for 120.
    const size_t n = v.size(), P = n / 50 + 1;
    for (size_t i = 0; i + P < n; ++i) {
        const double speed = between(v[i], v[i + P]) / (v[i + P].time - v[i].time);
        // A marker sits at the middle of its pair's two times.
        const PointF p{(v[i].time + v[i + P].time) * W / (2 * T), (1 - speed / V) * W};
        if (shown(p)) out.markers.push_back(p);
    }
    out.line.push_back({0, (1 - level / V) * W});
    for (float u = 0; u <= T; u += 0.01f) {
        const double s = slope * u + level;
        out.line.push_back({u * W / T, (1 - s / V) * W});
        // Once u is so large that adding 0.01 rounds back to u, the loop would not end without
        // this.
        if (u + 0.01f == u) break;  // a time too long to step through
    }
    // The fitted speed's integral over the tracked time, no step beyond it.
    out.path = level * T + slope * T * T / 2;
}

void distanceGraph(const BlobArray& v, double T, int W, ResultsGraph& out) {
    // Full scale is the straight line from first to last entry. The summed path is at least that
    // long, so late markers can reach the top edge or pass it, and shown drops them.
    const double D = between(v.front(), v.back());
    out.fullScale = D;
    for (size_t i = 0; i + 1 < v.size(); ++i) {
        // The sum grows on each step, even where the marker is not shown.
        out.path += between(v[i], v[i + 1]);
        const PointF p{v[i].time * W / T, (1 - out.path / D) * W};
        if (shown(p)) out.markers.push_back(p);
    }
}

}  // namespace

BlobArray foundEntries(const BlobArray& entries) {
    BlobArray out;
    for (const blobDict& e : entries)
        if (e.found()) out.push_back(e);
    return out;
}

// Takes the last entry whether or not the object was found in it, so the time axis can run on past
// the last marker.
double trackedTime(const BlobArray& entries) { return entries.empty() ? 0 : entries.back().time; }

ResultsGraph resultsGraph(const BlobArray& entries, const VideoResult& resultDict, GraphChoice choice, int W) {
    ResultsGraph out;
    const BlobArray v = foundEntries(entries);
    const double T = trackedTime(entries);
    // Both graphs need two found entries and a positive, finite time; otherwise drawn stays false.
    if (v.size() < 2 || !(T > 0) || !std::isfinite(T) || W <= 0) return out;
    out.drawn = true;
    out.timeSpan = T;
    if (choice == GraphChoice::speed) speedGraph(v, resultDict, T, W, out);
    else distanceGraph(v, T, W, out);
    return out;
}

GraphAxisValues graphAxisValues(const ResultsGraph& graph, const VideoResult& resultDict, GraphChoice choice,
                                const ResultsUnit& unit) {
    GraphAxisValues out;
    if (!graph.drawn) return out;
    // Two decimals below 10 and one from there on: 9.5 shows as 9.50, 12.34 as 12.3.
    auto number = [](double value) { return kit::formatNumber(std::fabs(value) < 10 ? 2 : 1, value); };
    out.time = number(graph.timeSpan) + " s";
    double top = 0;
    std::string label;
    if (choice == GraphChoice::distance) {
        top = graph.fullScale * resultDict.distCorr / unit.metresPerUnit;
        label = std::string(" ") + unit.label();
    } else if (resultDict.midSpeed > 0) {
        // The ratio of the final speed to the fitted one rescales the axis: full scale 18 with
        // midSpeed 9 and speed 90 gives 180.
        top = graph.fullScale * resultDict.speed / resultDict.midSpeed;
        label = resultDict.speedUnit;
    }
    // Without a usable scale, for example when midSpeed is 0, the top label stays empty.
    if (std::isfinite(top) && top > 0) out.top = number(top) + label;
    return out;
}

}  // namespace video
