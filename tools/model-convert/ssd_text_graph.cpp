/*
 * Rebuilds a frozen SSD detection graph as a text graph for OpenCV, in two steps. The first reads
 * the input size, the class count and the anchor boxes from the frozen graph, and proves that the
 * anchors form the regular grids a PriorBox layer can generate. The second copies the network
 * body, leaving out constants and Identity nodes, and appends new nodes that join the predictions,
 * generate the anchors and pick the detections. The layout handed to the second step must come
 * from the same graph. Whatever does not fit the expected structure ends in a ConvertError.
 */
#include "ssd_text_graph.h"

#include <cmath>
#include <functional>
#include <map>
#include <set>
#include <string>

namespace modelconvert {
namespace {

using NodeMap = std::map<std::string, const tf::NodeDef*>;

// The map points into the graph, which must outlive it and stay unchanged. Of two nodes with the
// same name the later one wins.
NodeMap byName(const tf::GraphDef& graph) {
    NodeMap nodes;
    for (const tf::NodeDef& node : graph.node()) nodes[node.name()] = &node;
    return nodes;
}

const tf::NodeDef& need(const NodeMap& nodes, const std::string& name) {
    auto it = nodes.find(name);
    if (it == nodes.end()) throw ConvertError("the graph has no node " + name);
    return *it->second;
}

const std::string& firstInput(const tf::NodeDef& node) {
    if (node.input_size() == 0) throw ConvertError(node.name() + " has no input");
    return node.input(0);
}

// For example, layer 2 and "ClassPredictor/Conv2D" give "BoxPredictor_2/ClassPredictor/Conv2D".
std::string predictor(int layer, const char* part) {
    return "BoxPredictor_" + std::to_string(layer) + "/" + part;
}

// Output channels of a convolution, read from its weights' last dimension.
int64_t outChannels(const tf::GraphDef& graph, const NodeMap& nodes, const std::string& conv) {
    const tf::NodeDef& node = need(nodes, conv);
    if (node.input_size() < 2) throw ConvertError(conv + " has no weights");
    const std::vector<int64_t> shape = constShape(graph, node.input(1));
    if (shape.size() != 4) throw ConvertError(conv + " has weights of rank " + std::to_string(shape.size()));
    // TensorFlow stores convolution weights as height, width, input channels, output channels, so
    // a shape of 1, 1, 256, 24 gives 24.
    return shape[3];
}

// Ops the network body may hold: those OpenCV's importer reads from a text graph.
const std::set<std::string> kBodyOps = {"Placeholder", "Conv2D", "DepthwiseConv2dNative", "BiasAdd", "Add",
                                        "AddV2", "AddN", "Mul", "Sub", "Relu", "Relu6", "FusedBatchNorm",
                                        "FusedBatchNormV3", "MaxPool", "AvgPool", "Pad", "ConcatV2"};
// Attributes the importer has no use for.
const std::set<std::string> kDroppedAttrs = {"T",     "Tshape", "N",       "Tidx",        "Tdim",      "use_cudnn_on_gpu",
                                             "Index", "Tperm",  "is_training", "Tpaddings", "U"};

// Makes a one-dimensional tensor even for a single value: {-1} has the shape [1], not that of a
// scalar.
tf::AttrValue intTensor(const std::vector<int32_t>& values) {
    tf::AttrValue value;
    tf::TensorProto* t = value.mutable_tensor();
    t->set_dtype(tf::DT_INT32);
    t->mutable_tensor_shape()->add_dim()->set_size(static_cast<int64_t>(values.size()));
    for (int32_t v : values) t->add_int_val(v);
    return value;
}

tf::AttrValue floatTensor(const std::vector<float>& values) {
    tf::AttrValue value;
    tf::TensorProto* t = value.mutable_tensor();
    t->set_dtype(tf::DT_FLOAT);
    t->mutable_tensor_shape()->add_dim()->set_size(static_cast<int64_t>(values.size()));
    for (float v : values) t->add_float_val(v);
    return value;
}

tf::AttrValue attrB(bool b) { tf::AttrValue v; v.set_b(b); return v; }
tf::AttrValue attrI(int64_t i) { tf::AttrValue v; v.set_i(i); return v; }
tf::AttrValue attrF(float f) { tf::AttrValue v; v.set_f(f); return v; }
tf::AttrValue attrS(const std::string& s) { tf::AttrValue v; v.set_s(s); return v; }

// Appends the node and returns a reference into the graph, so the caller can go on to set
// attributes in place.
tf::NodeDef& addNode(tf::GraphDef& graph, const std::string& name, const std::string& op,
                     const std::vector<std::string>& inputs) {
    tf::NodeDef& node = *graph.add_node();
    node.set_name(name);
    node.set_op(op);
    for (const std::string& input : inputs) node.add_input(input);
    return node;
}

}  // namespace

// Works out the boxes per cell from the predictors' channel counts first, since only these tell
// how to cut the flat anchor table into layers. Then it walks the table once, layer by layer, and
// compares it with the grid it expects.
SsdLayout readSsdLayout(const tf::GraphDef& frozen) {
    const NodeMap nodes = byName(frozen);
    SsdLayout layout;

    // Input size: the size the graph's own pre-processing resizes every picture to.
    const tf::NodeDef* resize = nullptr;
    // Finding a prefix with rfind at position 0 looks at the start of the name only. The loop does
    // not stop at a match, so the last matching node counts.
    for (const tf::NodeDef& node : frozen.node())
        if (node.op() == "ResizeBilinear" && node.name().rfind("Preprocessor/", 0) == 0) resize = &node;
    if (!resize || resize->input_size() < 2) throw ConvertError("the graph has no input resize step");
    const std::vector<int32_t> size = constInts(frozen, resize->input(1));
    if (size.size() != 2 || size[0] <= 0 || size[1] <= 0) throw ConvertError("the input resize has no size");
    // ResizeBilinear takes its size as height, then width.
    layout.inputHeight = size[0];
    layout.inputWidth = size[1];

    std::vector<int64_t> anchorsPerCell;
    // Layers must be numbered from 0 without a gap, as the first missing number ends the loop.
    for (int i = 0; nodes.count(predictor(i, "BoxEncodingPredictor/BiasAdd")); ++i) {
        const int64_t boxOut = outChannels(frozen, nodes, predictor(i, "BoxEncodingPredictor/Conv2D"));
        const int64_t classOut = outChannels(frozen, nodes, predictor(i, "ClassPredictor/Conv2D"));
        if (boxOut <= 0 || boxOut % 4) throw ConvertError("box predictor " + std::to_string(i) + " is not 4 per anchor");
        // Each anchor has 4 box values and one score per class plus one for the background. With
        // 24 box channels and 546 class channels there are 6 anchors per cell, and 546 / 6 - 1 =
        // 90 classes.
        const int64_t k = boxOut / 4;
        if (classOut % k) throw ConvertError("class predictor " + std::to_string(i) + " does not match its anchors");
        const int classes = static_cast<int>(classOut / k) - 1;
        // The first layer sets the count and the later ones must match it.
        if (layout.numClasses == 0) layout.numClasses = classes;
        if (classes != layout.numClasses || classes <= 0)
            throw ConvertError("the class predictors disagree on the number of classes");
        anchorsPerCell.push_back(k);
    }
    if (anchorsPerCell.empty()) throw ConvertError("the graph has no box predictors");

    // The anchors the graph decodes against: [1, N, 4] as (ymin, xmin, ymax, xmax), normalised.
    const tf::NodeDef& tile = need(nodes, "Postprocessor/Tile");
    const std::vector<int64_t> shape = constShape(frozen, firstInput(tile));
    const std::vector<float> anchors = constFloats(frozen, firstInput(tile));
    if (shape.size() != 3 || shape[0] != 1 || shape[2] != 4 || int64_t(anchors.size()) != shape[1] * 4)
        throw ConvertError("the anchors are not a [1, N, 4] table");

    // Index of the next unread anchor, carried from layer to layer. Grids of 19, 10, 5, 3, 2 and 1
    // cells a side with 3, 6, 6, 6, 6 and 6 boxes per cell use up 1083 + 600 + 150 + 54 + 24 + 6 =
    // 1917 anchors.
    size_t at = 0;
    const auto anchor = [&](size_t index, int part) { return anchors[index * 4 + size_t(part)]; };
    for (size_t layer = 0; layer < anchorsPerCell.size(); ++layer) {
        const size_t k = size_t(anchorsPerCell[layer]);
        // The first cell is read before the grid size is known, so its k anchors must be there;
        // the full grid is checked below.
        if ((at + k) * 4 > anchors.size()) throw ConvertError("fewer anchors than the predictors need");
        const float cy = (anchor(at, 0) + anchor(at, 2)) / 2;
        // The first cell's centre lies at 0.5 / f, so a centre of 0.0263 gives f = 19. The range
        // limits f to between 1 and 4096, which also rules out a division by zero; anything
        // outside it, NaN included, becomes 0 and is refused.
        const int f = cy > 0.5f / 4096 && cy <= 0.5f ? static_cast<int>(std::lround(0.5 / cy)) : 0;
        if (f <= 0) throw ConvertError("layer " + std::to_string(layer) + " anchors do not start at a cell centre");
        PriorLayer prior;
        prior.featureSize = f;
        for (size_t a = 0; a < k; ++a) {
            // The table is normalised while PriorBox takes pixels: a height of 0.2 with an input
            // of 300 is stored as 60.
            prior.heights.push_back((anchor(at + a, 2) - anchor(at + a, 0)) * float(layout.inputHeight));
            prior.widths.push_back((anchor(at + a, 3) - anchor(at + a, 1)) * float(layout.inputWidth));
        }
        // Checked before the loops, which read f * f * k anchors without a further bounds check.
        if ((at + size_t(f) * size_t(f) * k) * 4 > anchors.size())
            throw ConvertError("fewer anchors than the predictors need");
        // PriorBox puts the same boxes at the centre of every cell, row by row.
        for (int row = 0; row < f; ++row)
            for (int col = 0; col < f; ++col)
                for (size_t a = 0; a < k; ++a, ++at) {
                    // In a grid of 19, row 0 and column 1 have their centre at y = 0.5 / 19 =
                    // 0.0263 and x = 1.5 / 19 = 0.0789. The same f serves both directions, so only
                    // square grids pass.
                    const double y = (row + 0.5) / f, x = (col + 0.5) / f;
                    const double h = prior.heights[a] / layout.inputHeight, w = prior.widths[a] / layout.inputWidth;
                    const double expect[4] = {y - h / 2, x - w / 2, y + h / 2, x + w / 2};
                    // The tolerance is a fraction of the picture, 0.03 pixels at an input of 300,
                    // and leaves room for float rounding.
                    for (int p = 0; p < 4; ++p)
                        if (std::abs(anchor(at, p) - expect[p]) > 1e-4)
                            throw ConvertError("layer " + std::to_string(layer) +
                                               " anchors do not form a regular grid");
                }
        layout.layers.push_back(std::move(prior));
    }
    // Leftover anchors mean that the predictors and the table do not describe the same layers.
    if (at * 4 != anchors.size()) throw ConvertError("more anchors than the predictors use");
    return layout;
}

// Collects the names of the nodes to keep by walking back from the predictors, copies those nodes,
// then appends the detection stages. The walk finishes before anything is copied, so an
// unsupported op is reported first.
tf::GraphDef makeSsdTextGraph(const tf::GraphDef& frozen, const SsdLayout& layout) {
    const NodeMap nodes = byName(frozen);
    const int layers = static_cast<int>(layout.layers.size());

    std::string placeholder;
    for (const tf::NodeDef& node : frozen.node())
        if (node.op() == "Placeholder") {
            if (!placeholder.empty()) throw ConvertError("the graph has more than one input");
            placeholder = node.name();
        }
    if (placeholder.empty()) throw ConvertError("the graph has no input");

    // The scaling of the pre-processing stays in the graph; the resize loop before it goes
    // (the caller hands in a picture of the input size).
    const tf::NodeDef& scale = need(nodes, "Preprocessor/mul");
    std::string scaleInput;
    // The factor is the Const input and the picture is the other one, whichever order they come
    // in.
    for (const std::string& input : scale.input())
        if (need(nodes, input).op() != "Const") scaleInput = input;
    if (scaleInput.empty()) throw ConvertError("Preprocessor/mul has no picture input");

    // Follows a chain of Identity nodes to the node that really makes the value. A chain without a
    // loop cannot be longer than the number of nodes, so running out of hops proves a loop.
    const auto resolve = [&](const std::string& from) {
        std::string input = from;
        for (size_t hops = 0; hops <= nodes.size(); ++hops) {
            const tf::NodeDef& node = need(nodes, input);
            if (node.op() != "Identity") return input;
            input = firstInput(node);
        }
        throw ConvertError("the Identity nodes from " + from + " form a loop");
    };

    std::set<std::string> keep;
    std::function<void(const std::string&)> visit = [&](const std::string& name) {
        // Branches meet again in the body, so a node may be reached more than once. Its name is
        // inserted before its inputs are visited, which also ends the recursion on a cycle.
        if (keep.count(name)) return;
        const tf::NodeDef& node = need(nodes, name);
        // Constants are not copied as nodes, though the copied nodes still name them as inputs;
        // the values stay in the frozen graph.
        if (node.op() == "Const") return;
        if (!kBodyOps.count(node.op()))
            throw ConvertError("the network body holds a " + node.op() + " node (" + name + ")");
        keep.insert(name);
        for (const std::string& input : node.input()) {
            // A leading '^' marks a control input, which orders execution and carries no data.
            if (input.empty() || input[0] == '^') continue;
            if (input.find(':') != std::string::npos) throw ConvertError(name + " reads a second output");
            // Stops the walk at the scaling step. Going on would reach the resize nodes, whose ops
            // are not in kBodyOps.
            if (name == scale.name() && input == scaleInput) continue;
            visit(resolve(input));
        }
    };
    visit(scale.name());
    // Added by hand because the walk stops short of it.
    keep.insert(placeholder);
    for (int i = 0; i < layers; ++i) {
        visit(predictor(i, "BoxEncodingPredictor/BiasAdd"));
        visit(predictor(i, "ClassPredictor/BiasAdd"));
    }

    tf::GraphDef text;
    // Goes through the frozen graph and not through the set, so the nodes keep their original
    // order instead of an alphabetical one.
    for (const tf::NodeDef& node : frozen.node()) {
        if (!keep.count(node.name())) continue;
        tf::NodeDef& out = *text.add_node();
        out.set_name(node.name());
        out.set_op(node.op());
        // With exactly two terms AddN gives the same sum as Add.
        if (node.op() == "AddN") {
            if (node.input_size() != 2) throw ConvertError(node.name() + " adds more than two terms");
            out.set_op("Add");
        }
        for (const std::string& input : node.input()) {
            if (input.empty() || input[0] == '^') continue;
            // Joins the scaling step straight to the placeholder and skips Identity nodes, which
            // are not copied, so no input refers to one of them.
            out.add_input(node.name() == scale.name() && input == scaleInput ? placeholder : resolve(input));
        }
        // Attributes starting with an underscore, TensorFlow's internal ones, are dropped as well.
        for (const auto& [key, value] : node.attr())
            if (!kDroppedAttrs.count(key) && key.rfind('_', 0) != 0) (*out.mutable_attr())[key] = value;
    }

    // Predictions of every layer, flattened and joined.
    addNode(text, "concat/axis_flatten", "Const", {}).mutable_attr()->insert({"value", intTensor({-1})});
    // Class scores, box encodings and priors are all joined in ascending layer order.
    // DetectionOutput matches them by position, so changing the order of one alone would pair
    // scores with the wrong boxes.
    for (const char* part : {"ClassPredictor", "BoxEncodingPredictor"}) {
        std::vector<std::string> flat;
        for (int i = 0; i < layers; ++i) {
            const std::string bias = predictor(i, part) + "/BiasAdd";
            addNode(text, bias + "/Flatten", "Flatten", {bias});
            flat.push_back(bias + "/Flatten");
        }
        flat.push_back("concat/axis_flatten");
        addNode(text, std::string(part) + "/concat", "ConcatV2", flat);
    }
    // The box encodings come as (y, x, h, w).
    for (tf::NodeDef& node : *text.mutable_node())
        for (int i = 0; i < layers; ++i)
            if (node.name() == predictor(i, "BoxEncodingPredictor/Conv2D"))
                (*node.mutable_attr())["loc_pred_transposed"] = attrB(true);

    std::vector<std::string> priors;
    for (int i = 0; i < layers; ++i) {
        const std::string name = "PriorBox_" + std::to_string(i);
        // PriorBox takes its grid from the shape of the first input and the picture size from that
        // of the second.
        auto& attr = *addNode(text, name, "PriorBox", {predictor(i, "BoxEncodingPredictor/BiasAdd"), placeholder})
                          .mutable_attr();
        // The widths and heights already list each box, so no flipped copies may be added.
        // Clipping stays off because readSsdLayout compared the table with boxes that may reach
        // past the picture's edge.
        attr["flip"] = attrB(false);
        attr["clip"] = attrB(false);
        attr["width"] = floatTensor(layout.layers[size_t(i)].widths);
        attr["height"] = floatTensor(layout.layers[size_t(i)].heights);
        // Scales the encoded offsets: 0.1 for the centre, 0.2 for the size.
        attr["variance"] = floatTensor({0.1f, 0.1f, 0.2f, 0.2f});
        priors.push_back(name);
    }
    priors.push_back("concat/axis_flatten");
    addNode(text, "PriorBox/concat", "ConcatV2", priors);

    // OpenCV's Reshape keeps the dimension marked 0 and works out the one marked -1. With 1917
    // anchors and 90 classes, 174447 scores become 1917 rows of 91, one row per anchor.
    addNode(text, "ClassPredictor/concat3d/shape", "Const", {})
        .mutable_attr()
        ->insert({"value", intTensor({0, -1, layout.numClasses + 1})});
    addNode(text, "ClassPredictor/concat3d", "Reshape", {"ClassPredictor/concat", "ClassPredictor/concat3d/shape"});
    // Scores each class independently of the others, unlike a softmax. The result is then
    // flattened again for DetectionOutput.
    addNode(text, "ClassPredictor/concat/sigmoid", "Sigmoid", {"ClassPredictor/concat3d"});
    addNode(text, "ClassPredictor/concat/sigmoid/Flatten", "Flatten", {"ClassPredictor/concat/sigmoid"});

    auto& out = *addNode(text, "detection_out", "DetectionOutput",
                         {"BoxEncodingPredictor/concat", "ClassPredictor/concat/sigmoid/Flatten", "PriorBox/concat"})
                     .mutable_attr();
    // Puts back the background class that readSsdLayout subtracted; it is column 0, which gives no
    // detections.
    out["num_classes"] = attrI(layout.numClasses + 1);
    out["share_location"] = attrB(true);
    out["background_label_id"] = attrI(0);
    out["nms_threshold"] = attrF(0.6f);
    // Limits the candidates per class before overlapping boxes are suppressed, while keep_top_k
    // limits the detections left over all classes.
    out["top_k"] = attrI(100);
    out["code_type"] = attrS("CENTER_SIZE");
    out["keep_top_k"] = attrI(100);
    out["confidence_threshold"] = attrF(0.01f);
    return text;
}

}  // namespace modelconvert
