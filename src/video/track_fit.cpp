/*
 * Each fit names two double fields of blobDict by member pointer; fitTrack copies them into two
 * vectors in entry order, so index i is the same entry in both, and passes them to
 * kit::parabolaFit.
 */
#include "video/track_fit.h"

#include <vector>

namespace video {
namespace {

kit::curveFit fitTrack(std::span<const blobDict> entries, double blobDict::*t, double blobDict::*v) {
    std::vector<double> ts, vs;
    ts.reserve(entries.size());
    vs.reserve(entries.size());
    for (const blobDict& e : entries) {
        ts.push_back(e.*t);
        vs.push_back(e.*v);
    }
    return kit::parabolaFit(ts, vs);
}

}  // namespace

kit::curveFit finalRegression(bool useY, std::span<const blobDict> entries) {
    return fitTrack(entries, &blobDict::time, useY ? &blobDict::ym : &blobDict::xm);
}

kit::curveFit curveRegression(std::span<const blobDict> entries) { return fitTrack(entries, &blobDict::xm, &blobDict::ym); }

}  // namespace video
