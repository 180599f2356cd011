/*
 * Builds a tiny TF.js detection model in memory, writes it as model.json plus weight shards, and
 * drives the conversion on it stage by stage: reading the files into a graph, deriving the SSD
 * layout from that graph, and making the text graph from both. TinyModel is the shared fixture. A
 * test that wants bad input edits its own model before write, or the files after it, so the order
 * is construct, spoil, write, convert. The last test also runs the command-line tool and checks
 * its exit code, message and output file.
 */
#include <gtest/gtest.h>

#include <sys/wait.h>

#include <cmath>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <map>
#include <nlohmann/json.hpp>
#include <sstream>

#include "ssd_text_graph.h"
#include "support/test_env.h"
#include "tfjs_model.h"

namespace modelconvert {
namespace {

using nlohmann::json;

// Text becomes an array of byte numbers: "VALID" gives [86,65,76,73,68]. Going through unsigned
// char keeps bytes above 127 positive where char is signed.
json bytes(const std::string& s) {
    json a = json::array();
    for (unsigned char c : s) a.push_back(int(c));
    return a;
}

// Sets dtype and shape but leaves floatVal empty, so the numbers have to come from the shards. A
// scalar's empty shape gives an empty dim array.
json constNode(const std::string& name, const std::vector<int64_t>& shape, int dtype = 1) {
    json dims = json::array();
    // Sizes go out as strings because protobuf's JSON form writes 64-bit integers that way.
    for (int64_t d : shape) dims.push_back({{"size", std::to_string(d)}});
    return {{"name", name},
            {"op", "Const"},
            {"input", json::array()},
            {"attr",
             {{"dtype", {{"type", dtype}}},
              {"value", {{"tensor", {{"dtype", dtype}, {"tensorShape", {{"dim", dims}}}, {"floatVal", json::array()}}}}}}}};
}

// attr is taken by value, so adding T leaves the caller's object alone. The text graph test later
// checks that T is gone.
json opNode(const std::string& name, const std::string& op, const std::vector<std::string>& inputs,
            json attr = json::object()) {
    attr["T"] = {{"type", 1}};
    return {{"name", name}, {"op", op}, {"input", inputs}, {"attr", attr}};
}

json convAttr(const std::string& padding) {
    return {{"padding", {{"s", bytes(padding)}}},
            {"data_format", {{"s", bytes("NHWC")}}},
            {"strides", {{"list", {{"i", {"1", "1", "1", "1"}}, {"s", json::array()}}}}}};
}

// One manifest entry with its values. write takes floats when dtype is 1 and ints otherwise, and
// does not compare their count with shape, so a test can declare a shape it has no data for.
struct Weight {
    std::string name;
    std::vector<int64_t> shape;
    int dtype = 1;  // 1 float32, 3 int32
    std::vector<float> floats;
    std::vector<int32_t> ints;
};

// A two-layer SSD in the shape the TF.js converter writes: input resized to 4 x 4, a 2 x 2 grid
// with 2 anchors a cell and a 1 x 1 grid with 3, two classes plus background.
struct TinyModel {
    // Order matters: write lays out the values and the manifest in this order, and tests reach
    // entries by index, 0 being the resize size and 3 Body/conv/weights.
    std::vector<Weight> weights;
    // Tests rely on positions here too: index 4 is the constant Preprocessor/mul/x, and a new
    // model ends with the anchor constant and the Tile that reads it.
    json nodes = json::array();
    // Four floats an anchor: ymin, xmin, ymax, xmax, as fractions of the picture.
    std::vector<float> anchors;
    // Without the background, which the class predictors add as one more score.
    int classes = 2;

    // Adds a float weight and its constant together so that both agree on name and shape. An empty
    // shape leaves n at 1, one value for a scalar.
    void weight(const std::string& name, std::vector<int64_t> shape) {
        size_t n = 1;
        for (int64_t d : shape) n *= size_t(d);
        Weight w{name, shape, 1, {}, {}};
        // Values start at a thousand times the weight's index, so a swapped weight or a wrong
        // offset shows up: Body/conv/weights is entry 3 and holds 3000 to 3080. Such integers are
        // exact in a float, so tests can compare for equality.
        for (size_t i = 0; i < n; ++i) w.floats.push_back(float(weights.size()) * 1000 + float(i));
        weights.push_back(w);
        nodes.push_back(constNode(name, shape));
    }

    // Appends the anchors of an f x f grid by row, then column, then size. Grids must be added in
    // the order of the predictors, since they share one flat list.
    void grid(int f, const std::vector<std::pair<float, float>>& sizes) {  // (h, w) normalised
        for (int r = 0; r < f; ++r)
            for (int c = 0; c < f; ++c)
                for (auto [h, w] : sizes) {
                    // Centres sit half a cell in: 0.25 and 0.75 for f = 2. In the first cell the
                    // size (0.4, 0.2) then gives the corners 0.05, 0.15, 0.45, 0.35.
                    const float y = (r + 0.5f) / f, x = (c + 0.5f) / f;
                    anchors.insert(anchors.end(), {y - h / 2, x - w / 2, y + h / 2, x + w / 2});
                }
    }

    // Builds the chain from picture through resize, scaling, body and predictors to the anchors.
    // On the way it plants things the text graph must not keep: the map nodes, an AddN, an
    // Identity, a control input and an underscore attribute.
    TinyModel() {
        nodes.push_back({{"name", "image_tensor"},
                         {"op", "Placeholder"},
                         {"attr", {{"dtype", {{"type", 4}}}}}});
        // The one int32 weight of the model, so it alone takes the ints path in write.
        Weight size{"Preprocessor/map/while/ResizeImage/stack", {2}, 3, {}, {4, 4}};
        weights.push_back(size);
        nodes.push_back(constNode(size.name, size.shape, 3));
        nodes.push_back(opNode("Preprocessor/map/while/ResizeImage/ResizeBilinear", "ResizeBilinear",
                               {"image_tensor", "Preprocessor/map/while/ResizeImage/stack"},
                               {{"align_corners", {{"b", false}}}}));
        nodes.push_back(opNode("Preprocessor/map/TensorArrayStack/TensorArrayGatherV3", "TensorArrayGatherV3",
                               {"Preprocessor/map/while/ResizeImage/ResizeBilinear"}));
        weight("Preprocessor/mul/x", {});
        weight("Preprocessor/sub/y", {});
        nodes.push_back(opNode("Preprocessor/mul", "Mul",
                               {"Preprocessor/mul/x", "Preprocessor/map/TensorArrayStack/TensorArrayGatherV3"}));
        nodes.push_back(opNode("Preprocessor/sub", "Sub", {"Preprocessor/mul", "Preprocessor/sub/y"}));
        weight("Body/conv/weights", {3, 3, 3, 3});
        nodes.push_back(opNode("Body/conv", "Conv2D", {"Preprocessor/sub", "Body/conv/weights"}, convAttr("SAME")));
        // Two terms can become a plain Add; the malformed graph test appends a third and expects a
        // refusal.
        nodes.push_back(opNode("Body/residual", "AddN", {"Body/conv", "Preprocessor/sub"},
                               {{"N", {{"i", "2"}}}, {"_grappler:ArithmeticOptimizer:AddOpsRewriteStage", {{"b", true}}}}));
        // The caret marks a control dependency, which orders execution and carries no data, so one
        // input is left in the text graph.
        nodes.push_back(opNode("Body/relu", "Relu6", {"Body/residual", "^Preprocessor/sub"}));
        nodes.push_back(opNode("Body/id", "Identity", {"Body/relu"}));
        weight("Body/down/weights", {3, 3, 3, 3});
        nodes.push_back(opNode("Body/down", "Conv2D", {"Body/id", "Body/down/weights"}, convAttr("VALID")));
        const int anchorsPerCell[2] = {2, 3};
        const std::string features[2] = {"Body/id", "Body/down"};
        for (int i = 0; i < 2; ++i) {
            const std::string p = "BoxPredictor_" + std::to_string(i) + "/";
            const int k = anchorsPerCell[i];
            // A box takes 4 numbers an anchor, a class output one score for each class and the
            // background: 8 and 6 channels for the first predictor, 12 and 9 for the second.
            for (auto [part, out] : {std::pair{std::string("BoxEncodingPredictor"), 4 * k},
                                     std::pair{std::string("ClassPredictor"), k * (classes + 1)}}) {
                weight(p + part + "/weights", {1, 1, 3, out});
                weight(p + part + "/biases", {out});
                nodes.push_back(opNode(p + part + "/Conv2D", "Conv2D", {features[i], p + part + "/weights"},
                                       convAttr("SAME")));
                nodes.push_back(opNode(p + part + "/BiasAdd", "BiasAdd", {p + part + "/Conv2D", p + part + "/biases"}));
            }
        }
        // Eight anchors from the four cells and three from the single cell make 11, in the order
        // of the predictors.
        grid(2, {{0.1f, 0.1f}, {0.4f, 0.2f}});
        grid(1, {{0.5f, 0.5f}, {0.9f, 0.6f}, {0.7f, 0.95f}});
        // Has to stay the last weight, and its constant the last node but one, because the anchor
        // test replaces them by position.
        Weight a{"Postprocessor/ExpandDims", {1, int64_t(anchors.size() / 4), 4}, 1, anchors, {}};
        weights.push_back(a);
        nodes.push_back(constNode(a.name, a.shape));
        nodes.push_back(opNode("Postprocessor/Tile", "Tile", {"Postprocessor/ExpandDims"}));
    }

    // Writes model.json and the weights split over shards of `shardBytes`.
    void write(const std::filesystem::path& dir, size_t shardBytes = 100) const {
        std::string data;
        json manifest = json::array();
        for (const Weight& w : weights) {
            manifest.push_back({{"name", w.name}, {"shape", w.shape}, {"dtype", w.dtype == 1 ? "float32" : "int32"}});
            if (w.dtype == 1) data.append(reinterpret_cast<const char*>(w.floats.data()), w.floats.size() * 4);
            else data.append(reinterpret_cast<const char*>(w.ints.data()), w.ints.size() * 4);
        }
        json paths = json::array();
        // Cuts without regard to weight borders, and the last shard takes what is left. The model
        // as constructed has 1400 bytes, so the default gives 14 shards. shardBytes must be above
        // zero or the loop would not advance.
        for (size_t at = 0, n = 1; at < data.size(); at += shardBytes, ++n) {
            const std::string name = "group1-shard" + std::to_string(n);
            // The temporary stream closes at the end of the statement, so the shard is complete on
            // disk before a reader opens it.
            std::ofstream(dir / name, std::ios::binary) << data.substr(at, shardBytes);
            paths.push_back(name);
        }
        // One manifest group holds all paths and weights, so a test can address it as
        // weightsManifest[0].
        const json model = {{"modelTopology", {{"node", nodes}, {"library", {{"function", json::array()}}}, {"versions", json::object()}}},
                            {"weightsManifest", {{{"paths", paths}, {"weights", manifest}}}}};
        std::ofstream(dir / "model.json") << model.dump();
    }
};

// The pointer refers into g and holds only while g lives unchanged. A missing name gives null.
const tf::NodeDef* find(const tf::GraphDef& g, const std::string& name) {
    for (const auto& n : g.node())
        if (n.name() == name) return &n;
    return nullptr;
}

TEST(ReadTfjsModel, PutsEveryWeightIntoItsConstantWithItsShape) {
    const TinyModel model;
    const auto dir = testenv::freshDir("tiny");
    // Body/conv/weights covers bytes 16 to 339 and so has to be pieced together from four shards.
    model.write(dir, 100);  // shard borders fall inside weights
    const tf::GraphDef graph = readTfjsModel(dir);
    EXPECT_EQ(graph.node_size(), int(model.nodes.size()));
    for (const Weight& w : model.weights) {
        EXPECT_EQ(constShape(graph, w.name), w.shape) << w.name;
        if (w.dtype == 1) EXPECT_EQ(constFloats(graph, w.name), w.floats) << w.name;
        else EXPECT_EQ(constInts(graph, w.name), w.ints) << w.name;
    }
    // Byte strings and integers of the JSON form come through.
    const tf::NodeDef* conv = find(graph, "Body/down");
    ASSERT_NE(conv, nullptr);
    EXPECT_EQ(conv->attr().at("padding").s(), "VALID");
    EXPECT_EQ(conv->attr().at("strides").list().i_size(), 4);
    // The frozen graph survives its binary form.
    std::string binary;
    ASSERT_TRUE(graph.SerializeToString(&binary));
    tf::GraphDef back;
    ASSERT_TRUE(back.ParseFromString(binary));
    EXPECT_EQ(constFloats(back, "Body/conv/weights"), model.weights[3].floats);
    // Guards the index used just above: a weight inserted earlier in TinyModel would move it.
    EXPECT_EQ(model.weights[3].name, "Body/conv/weights");
}

TEST(ReadTfjsModel, RefusesFilesThatDisagree) {
    struct Case {
        const char* what;  // also a fragment of the expected message
        // Damages the model before it is written.
        std::function<void(TinyModel&)> spoil;
        // Damages the files once they are on disk.
        std::function<void(const std::filesystem::path&)> after;
    };
    const auto noop = [](const std::filesystem::path&) {};
    // The type case swaps int32 for float32 at the same 8 bytes, so the type alone disagrees.
    // Cutting shard 2 to 50 bytes leaves 1350 where the manifest needs 1400, and the append to
    // shard 1 makes 1404.
    const std::vector<Case> cases = {
        {"has no constant", [](TinyModel& m) { m.weights.push_back({"Nowhere", {1}, 1, {1}, {}}); }, noop},
        {"changes its shape", [](TinyModel& m) { m.nodes[4] = constNode("Preprocessor/mul/x", {2}); }, noop},
        {"changes its type", [](TinyModel& m) { m.weights[0].dtype = 1; m.weights[0].floats = {4, 4}; }, noop},
        {"has no weights", [](TinyModel& m) { m.nodes.push_back(constNode("Orphan", {3})); }, noop},
        {"larger than its shards",
         [](TinyModel& m) {
             // The element count is 2^90, which a plain 64-bit product would wrap to 0 and so seem
             // to fit in the shards.
             m.weights.push_back({"Huge", {1 << 30, 1 << 30, 1 << 30}, 1, {}, {}});
             m.nodes.push_back(constNode("Huge", {1 << 30, 1 << 30, 1 << 30}));
         },
         noop},
        {"end inside weight",
         [](TinyModel&) {},
         [](const std::filesystem::path& d) { std::filesystem::resize_file(d / "group1-shard2", 50); }},
        {"more bytes",
         [](TinyModel&) {},
         [](const std::filesystem::path& d) { std::ofstream(d / "group1-shard1", std::ios::app) << "xxxx"; }},
        {"cannot read",
         [](TinyModel&) {},
         [](const std::filesystem::path& d) { std::filesystem::remove(d / "group1-shard3"); }},
        {"no valid JSON",
         [](TinyModel&) {},
         [](const std::filesystem::path& d) { std::ofstream(d / "model.json") << "{\"modelTopology\":"; }},
    };
    for (const Case& c : cases) {
        // A new model for each case keeps one case's damage out of the next.
        TinyModel model;
        c.spoil(model);
        const auto dir = testenv::freshDir("spoilt");
        model.write(dir);
        c.after(dir);
        try {
            readTfjsModel(dir);
            // Reached when reading succeeds. An exception of another type is not caught here and
            // fails the test through gtest.
            ADD_FAILURE() << c.what;
        } catch (const ConvertError& e) {
            EXPECT_NE(std::string(e.what()).find(c.what), std::string::npos) << e.what();
        }
    }
}

TEST(ReadTfjsModel, ReadsShardsOnlyBesideModelJson) {
    const auto dir = testenv::freshDir("paths");
    TinyModel().write(dir);
    json model = json::parse(std::ifstream(dir / "model.json"));
    for (const char* path : {"../group1-shard1", "/etc/passwd", "sub/group1-shard1"}) {
        // Changes the first path only, in turn to a parent directory, an absolute path and a
        // subdirectory; the other paths stay as written.
        model["weightsManifest"][0]["paths"][0] = path;
        std::ofstream(dir / "model.json") << model.dump();
        EXPECT_THROW(readTfjsModel(dir), ConvertError) << path;
    }
}

TEST(ReadSsdLayout, ReadsInputClassesAndAnchorGrids) {
    const auto dir = testenv::freshDir("layout");
    TinyModel().write(dir);
    const SsdLayout layout = readSsdLayout(readTfjsModel(dir));
    EXPECT_EQ(layout.inputWidth, 4);
    EXPECT_EQ(layout.inputHeight, 4);
    // The predictors give three scores an anchor; the layout leaves the background out.
    EXPECT_EQ(layout.numClasses, 2);
    ASSERT_EQ(layout.layers.size(), 2u);
    EXPECT_EQ(layout.layers[0].featureSize, 2);
    EXPECT_EQ(layout.layers[1].featureSize, 1);
    ASSERT_EQ(layout.layers[1].widths.size(), 3u);
    // Anchor sizes come out in input pixels: the second size of the first grid, 0.4 high and 0.2
    // wide, gives 1.6 and 0.8 on a side of 4. The tolerance covers float rounding in the corners.
    EXPECT_NEAR(layout.layers[0].widths[1], 0.2 * 4, 1e-5);
    EXPECT_NEAR(layout.layers[0].heights[1], 0.4 * 4, 1e-5);
    EXPECT_NEAR(layout.layers[1].widths[2], 0.95 * 4, 1e-5);
}

TEST(ReadSsdLayout, RefusesAnchorsPriorBoxCannotMake) {
    struct Case {
        const char* what;
        std::function<void(TinyModel&)> spoil;
    };
    // In grid order, index 4 * 3 + 1 is the left edge of the second anchor in cell 1, and 4 * 5 +
    // 2 the bottom edge of the second in cell 2. Too few leaves 10 anchors and too many makes 12
    // where the predictors need 11. The last case flattens anchor 0 onto the top edge.
    const std::vector<Case> cases = {
        {"shifted cell", [](TinyModel& m) { m.anchors[4 * 3 + 1] += 0.01f; }},
        {"a cell of another size", [](TinyModel& m) { m.anchors[4 * 5 + 2] += 0.05f; }},
        {"too few", [](TinyModel& m) { m.anchors.resize(m.anchors.size() - 4); }},
        {"too many", [](TinyModel& m) { m.grid(1, {{0.5f, 0.5f}}); }},
        {"no cell centre", [](TinyModel& m) { m.anchors[0] = m.anchors[2] = 0; }},
    };
    for (const Case& c : cases) {
        TinyModel model;
        c.spoil(model);
        // Weight and constant are brought back into agreement so that readTfjsModel accepts the
        // files and the refusal has to come from readSsdLayout.
        model.weights.back().floats = model.anchors;
        model.weights.back().shape = {1, int64_t(model.anchors.size() / 4), 4};
        model.nodes[model.nodes.size() - 2] = constNode("Postprocessor/ExpandDims", model.weights.back().shape);
        const auto dir = testenv::freshDir("anchors");
        model.write(dir);
        const tf::GraphDef graph = readTfjsModel(dir);
        EXPECT_THROW(readSsdLayout(graph), ConvertError) << c.what;
    }
}

TEST(MakeSsdTextGraph, KeepsTheBodyAndPutsOpenCvLayersAroundIt) {
    const auto dir = testenv::freshDir("text");
    TinyModel().write(dir);
    const tf::GraphDef frozen = readTfjsModel(dir);
    const tf::GraphDef text = makeSsdTextGraph(frozen, readSsdLayout(frozen));

    // Holds pointers into text, which must stay unchanged while the map is used.
    std::map<std::string, const tf::NodeDef*> nodes;
    for (const auto& n : text.node()) {
        nodes[n.name()] = &n;
        // rfind from position 0 matches a prefix only, so this bans the resize nodes and leaves
        // Preprocessor/mul alone.
        EXPECT_EQ(n.name().rfind("Preprocessor/map", 0), std::string::npos) << n.name();
        EXPECT_NE(n.op(), "Identity");
        EXPECT_NE(n.op(), "AddN");
        EXPECT_FALSE(n.attr().count("T")) << n.name();
        for (const auto& [key, value] : n.attr()) EXPECT_NE(key[0], '_') << n.name();
        for (const std::string& input : n.input()) EXPECT_NE(input[0], '^') << n.name();
        // Constants left in the text graph hold integers, such as shapes; a float weight copied
        // over would fail here.
        if (n.op() == "Const") {
            EXPECT_NE(n.attr().at("value").tensor().int_val_size(), 0) << n.name();
        }
    }
    // The picture goes straight into the graph's own scaling.
    ASSERT_TRUE(nodes.count("Preprocessor/mul"));
    EXPECT_EQ(nodes["Preprocessor/mul"]->input(1), "image_tensor");
    EXPECT_EQ(nodes["Preprocessor/mul"]->input(0), "Preprocessor/mul/x");  // weights stay in the frozen graph
    EXPECT_EQ(nodes["Body/residual"]->op(), "Add");
    EXPECT_EQ(nodes["Body/relu"]->input_size(), 1);
    EXPECT_EQ(nodes["Body/down"]->input(0), "Body/relu");  // the Identity bypassed
    EXPECT_EQ(nodes["Body/down"]->attr().at("padding").s(), "VALID");
    // TensorFlow's boxes put y before x, and this flag tells OpenCV so. Class scores have no such
    // order and must not carry it.
    EXPECT_TRUE(nodes["BoxPredictor_1/BoxEncodingPredictor/Conv2D"]->attr().at("loc_pred_transposed").b());
    EXPECT_FALSE(nodes["BoxPredictor_1/ClassPredictor/Conv2D"]->attr().count("loc_pred_transposed"));

    const tf::NodeDef& prior = *nodes.at("PriorBox_1");
    // The prior boxes take their grid size from the predictor's output and their scale from the
    // picture.
    EXPECT_EQ(prior.input(0), "BoxPredictor_1/BoxEncodingPredictor/BiasAdd");
    EXPECT_EQ(prior.input(1), "image_tensor");
    EXPECT_EQ(prior.attr().at("width").tensor().float_val_size(), 3);
    EXPECT_NEAR(prior.attr().at("height").tensor().float_val(1), 0.9 * 4, 1e-5);

    const tf::NodeDef& out = *nodes.at("detection_out");
    EXPECT_EQ(out.op(), "DetectionOutput");
    // Two classes plus the background, one more than the layout's numClasses.
    EXPECT_EQ(out.attr().at("num_classes").i(), 3);
    EXPECT_EQ(out.input(0), "BoxEncodingPredictor/concat");
    EXPECT_EQ(out.input(1), "ClassPredictor/concat/sigmoid/Flatten");
    EXPECT_EQ(out.input(2), "PriorBox/concat");
    EXPECT_EQ(nodes.at("ClassPredictor/concat3d/shape")->attr().at("value").tensor().int_val(2), 3);
    // One input for each of the two grids and one more. The grids must come in the same order as
    // the prior boxes, because DetectionOutput matches boxes to priors by position.
    ASSERT_EQ(nodes.at("BoxEncodingPredictor/concat")->input_size(), 3);
    EXPECT_EQ(nodes.at("BoxEncodingPredictor/concat")->input(1), "BoxPredictor_1/BoxEncodingPredictor/BiasAdd/Flatten");
}

TEST(MakeSsdTextGraph, RefusesABodyOpenCvCannotCarry) {
    TinyModel model;
    model.nodes.push_back(opNode("Body/odd", "Softplus", {"Body/conv"}));
    // Puts the Softplus node on the path from Body/conv to the predictors; merely appended, it
    // would feed nothing.
    for (json& n : model.nodes)
        if (n["name"] == "Body/relu") n["input"] = {"Body/odd"};
    const auto dir = testenv::freshDir("odd");
    model.write(dir);
    const tf::GraphDef frozen = readTfjsModel(dir);
    EXPECT_THROW(makeSsdTextGraph(frozen, readSsdLayout(frozen)), ConvertError);
}

// The reference points into m.nodes, and a push_back there may invalidate it. An unknown name
// throws a logic_error, so a misspelt case cannot pass for a refused graph.
json& nodeNamed(TinyModel& m, const std::string& name) {
    for (json& n : m.nodes)
        if (n["name"] == name) return n;
    throw std::logic_error("the tiny model has no node " + name);
}

// Malformed graphs: the conversion names what is wrong, and the tool says so and exits with 1,
// never aborting.
TEST(ModelConvert, MalformedGraphsGiveAClearErrorAndExitCode) {
    struct Case {
        const char* what;  // a fragment of the expected message
        std::function<void(TinyModel&)> spoil;
    };
    const std::vector<Case> cases = {
        {"the graph has no node Body/gone", [](TinyModel& m) { nodeNamed(m, "Body/relu")["input"] = {"Body/gone"}; }},
        {"Postprocessor/Tile has no input", [](TinyModel& m) { nodeNamed(m, "Postprocessor/Tile")["input"] = json::array(); }},
        {"no constant named Postprocessor/Gone",
         [](TinyModel& m) { nodeNamed(m, "Postprocessor/Tile")["input"] = {"Postprocessor/Gone"}; }},
        {"Body/id has no input", [](TinyModel& m) { nodeNamed(m, "Body/id")["input"] = json::array(); }},
        {"the Identity nodes from Body/id form a loop",
         [](TinyModel& m) {
             // The two Identity nodes now read each other, so a walk that skips them by following
             // inputs would not end unless it notices the loop.
             nodeNamed(m, "Body/id")["input"] = {"Body/id2"};
             m.nodes.push_back(opNode("Body/id2", "Identity", {"Body/id"}));
         }},
        {"constant Bare has no value",
         [](TinyModel& m) { m.nodes.push_back({{"name", "Bare"}, {"op", "Const"}, {"attr", json::object()}}); }},
        {"constant Orphan has no weights", [](TinyModel& m) { m.nodes.push_back(constNode("Orphan", {3})); }},
        {"BoxPredictor_1/ClassPredictor/Conv2D has no weights",
         [](TinyModel& m) { nodeNamed(m, "BoxPredictor_1/ClassPredictor/Conv2D")["input"] = {"Body/down"}; }},
        {"no input resize",
         [](TinyModel& m) { nodeNamed(m, "Preprocessor/map/while/ResizeImage/ResizeBilinear")["input"] = {"image_tensor"}; }},
        {"Body/residual adds more than two terms",
         [](TinyModel& m) { nodeNamed(m, "Body/residual")["input"].push_back("Body/conv"); }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        TinyModel model;
        c.spoil(model);
        const auto dir = testenv::freshDir("malformed");
        model.write(dir);
        try {
            // The cases fail at different stages, so all three calls share one try.
            const tf::GraphDef frozen = readTfjsModel(dir);
            makeSsdTextGraph(frozen, readSsdLayout(frozen));
            ADD_FAILURE() << "converted";
        } catch (const ConvertError& e) {
            EXPECT_NE(std::string(e.what()).find(c.what), std::string::npos) << e.what();
        }

        const auto messages = dir / "stderr.txt";
        // Arguments are the model directory and the two output files. Paths go to the shell
        // unquoted, so the test directory must have no spaces or shell characters in its name.
        const std::string command = std::string(QUORVEX_MODEL_CONVERT) + " " + dir.string() + " " +
                                    (dir / "out.pb").string() + " " + (dir / "out.pbtxt").string() + " 2> " +
                                    messages.string();
        // system returns a wait status, not the exit code. An abort may show as a signal or,
        // passed on by the shell, as exit code 134; the next two checks refuse either.
        const int status = std::system(command.c_str());
        ASSERT_TRUE(WIFEXITED(status)) << "the tool ended by signal " << WTERMSIG(status);
        EXPECT_EQ(WEXITSTATUS(status), 1);
        std::ostringstream text;
        // An empty file leaves text empty, and the prefix check then fails.
        text << std::ifstream(messages).rdbuf();
        EXPECT_EQ(text.str().rfind("model-convert: ", 0), 0u) << text.str();
        EXPECT_NE(text.str().find(c.what), std::string::npos) << text.str();
        EXPECT_FALSE(std::filesystem::exists(dir / "out.pb"));
    }
}

}  // namespace
}  // namespace modelconvert
