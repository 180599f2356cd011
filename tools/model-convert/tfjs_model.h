#pragma once
// Reads a TF.js graph model (model.json + binary weight shards) into a frozen TensorFlow graph
// whose Const nodes hold the weights.
#include <filesystem>
#include <stdexcept>

#include "graph.pb.h"

namespace modelconvert {

namespace tf = quorvex::tfgraph;

struct ConvertError : std::runtime_error {
    using std::runtime_error::runtime_error;
};

// Throws ConvertError when the files are missing, malformed or disagree with each other
// (a weight without its node, a shape or type mismatch, shards too short or too long).
tf::GraphDef readTfjsModel(const std::filesystem::path& modelDir);

// Shape of a Const node's value; throws when `name` is no Const node.
std::vector<int64_t> constShape(const tf::GraphDef& graph, const std::string& name);
// A Const node's float or int32 values, read from its tensor content or value list.
std::vector<float> constFloats(const tf::GraphDef& graph, const std::string& name);
std::vector<int32_t> constInts(const tf::GraphDef& graph, const std::string& name);

}  // namespace modelconvert
