#pragma once
// The results screen's two graphs over the tracking time, as marks and a line in a W x W square
// with the origin at the top left: the distance travelled along the track, or the speed between
// entries a few frames apart with the fitted speed line. The tracked path comes with it: the
// summed track, or the integral of the fitted speed, in frame pixels.
#include <string>
#include <vector>

#include "video/video_calc.h"
#include "video/video_records.h"

namespace video {

struct ResultsUnit;

enum class GraphChoice { distance, speed };

struct ResultsGraph {
    bool drawn = false;            // at least two entries with an object
    std::vector<PointF> markers;   // the centre of each X mark
    std::vector<PointF> line;      // the fitted speed line (speed graph only)
    double path = 0;               // frame pixels
    double timeSpan = 0;           // seconds from the left edge to the right one
    double fullScale = 0;          // the top edge: frame pixels (distance) or pixels per second (speed)
};

// Entries where nothing was found hold no position and are left out.
ResultsGraph resultsGraph(const BlobArray& entries, const VideoResult& resultDict, GraphChoice choice, int W);

// The entries that hold the object.
BlobArray foundEntries(const BlobArray& entries);

// "time" of the last entry: the tracked time.
double trackedTime(const BlobArray& entries);

// The values at the ends of the axes, in the results' units: "1.00 s" at the right, and "2.40 m"
// or "24.7 km/h" at the top (empty when the result gives no scale). The origin is 0 for both.
struct GraphAxisValues {
    std::string time, top;
};
GraphAxisValues graphAxisValues(const ResultsGraph& graph, const VideoResult& resultDict, GraphChoice choice,
                                const ResultsUnit& unit);

}  // namespace video
