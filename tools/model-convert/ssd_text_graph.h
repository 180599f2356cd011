#pragma once
// Builds the text graph that OpenCV's DNN module reads beside a frozen SSD graph: the network body
// and box predictors as they are, the graph's own pre-processing loop and box decoding replaced
// by OpenCV's PriorBox and DetectionOutput layers.
#include <vector>

#include "tfjs_model.h"

namespace modelconvert {

struct PriorLayer {
    int featureSize = 0;         // cells per side of this layer's square grid
    std::vector<float> widths;   // anchor sizes in input pixels, one pair per anchor of a cell
    std::vector<float> heights;
};

struct SsdLayout {
    int inputWidth = 0, inputHeight = 0;
    int numClasses = 0;  // without the background class
    std::vector<PriorLayer> layers;
};

// Reads the layout from the frozen graph: input size, classes, and the anchors, which must form
// the regular grids that PriorBox generates (else ConvertError).
SsdLayout readSsdLayout(const tf::GraphDef& frozen);

// The text graph; its Const inputs name constants of `frozen`.
tf::GraphDef makeSsdTextGraph(const tf::GraphDef& frozen, const SsdLayout& layout);

}  // namespace modelconvert
