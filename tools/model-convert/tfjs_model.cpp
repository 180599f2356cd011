/*
 * Turns a TF.js model folder into one graph whose constants carry their own values, then answers
 * questions about those constants by name. Reading runs in a fixed order: the topology JSON is
 * adjusted and parsed into the graph, the manifest's weights are cut out of the joined shards into
 * the matching Const nodes, and a last pass looks for constants left without values. A
 * disagreement found on the way ends the read with a ConvertError, so no half-filled graph is
 * returned. The lookups at the end work on the finished graph and hold no state.
 */
#include "tfjs_model.h"

#include <google/protobuf/util/json_util.h>

#include <bit>
#include <cstring>
#include <fstream>
#include <map>
#include <nlohmann/json.hpp>
#include <sstream>
#include <vector>

#include "platform/text/base64.h"

namespace modelconvert {
namespace {

using nlohmann::json;

// Binary mode matters: the weight shards come through here too, and newline translation on some
// platforms would alter their bytes.
std::string readFile(const std::filesystem::path& path) {
    std::ifstream in(path, std::ios::binary);
    if (!in) throw ConvertError("cannot read " + path.string());
    std::ostringstream data;
    data << in.rdbuf();
    return std::move(data).str();
}

// Takes a JSON array such as [72, 105] as two raw bytes and encodes those. An entry such as 300,
// -1 or 65.5 throws instead of being cut down to a byte.
std::string base64(const json& bytes) {
    std::vector<uint8_t> raw;
    for (const json& b : bytes) {
        if (!b.is_number_integer() || b.get<int>() < 0 || b.get<int>() > 255)
            throw ConvertError("a byte string holds a value that is no byte");
        raw.push_back(static_cast<uint8_t>(b.get<int>()));
    }
    return text::base64(raw);
}

// The converter writes byte strings as arrays of numbers; the JSON form of the graph format
// wants them in base64.
void bytesToBase64(json& attrValue) {
    if (!attrValue.is_object()) return;
    // Only arrays are converted; a value that is already a string stays as it is.
    if (auto s = attrValue.find("s"); s != attrValue.end() && s->is_array()) *s = base64(*s);
    if (auto list = attrValue.find("list"); list != attrValue.end() && list->is_object()) {
        // Here each item is a byte string of its own, so [[97], [98]] becomes two encoded strings,
        // not one.
        if (auto s = list->find("s"); s != list->end() && s->is_array())
            for (json& item : *s)
                if (item.is_array()) item = base64(item);
    }
    if (auto tensor = attrValue.find("tensor"); tensor != attrValue.end() && tensor->is_object()) {
        if (auto sv = tensor->find("stringVal"); sv != tensor->end() && sv->is_array())
            for (json& item : *sv)
                if (item.is_array()) item = base64(item);
    }
}

// Scans the nodes from the front on every call. The returned reference points into `graph`, so it
// lasts only as long as that node does.
const tf::NodeDef& constNode(const tf::GraphDef& graph, const std::string& name) {
    for (const tf::NodeDef& node : graph.node())
        if (node.name() == name && node.op() == "Const") return node;
    throw ConvertError("no constant named " + name);
}

const tf::TensorProto& valueOf(const tf::NodeDef& constant) {
    const auto value = constant.attr().find("value");
    if (value == constant.attr().end() || !value->second.has_tensor())
        throw ConvertError("constant " + constant.name() + " has no value");
    return value->second.tensor();
}

// One manifest entry, held against the Const node of the same name before its bytes are stored.
struct ManifestWeight {
    std::string name;
    std::vector<int64_t> shape;
    tf::DataType dtype;
};

// Both accepted types take four bytes per element, and readTfjsModel's byte count relies on that.
// A type of another width needs that calculation changed too.
tf::DataType dtypeOf(const std::string& name) {
    if (name == "float32") return tf::DT_FLOAT;
    if (name == "int32") return tf::DT_INT32;
    throw ConvertError("weights of type " + name + " are not supported");
}

// A shard path must name a file beside model.json, nothing elsewhere.
std::filesystem::path shardPath(const std::filesystem::path& dir, const std::string& name) {
    if (name.empty() || name.find('/') != std::string::npos || name.find('\\') != std::string::npos ||
        name == "." || name == "..")
        throw ConvertError("weight shard name \"" + name + "\" is not a plain file name");
    return dir / name;
}

}  // namespace

tf::GraphDef readTfjsModel(const std::filesystem::path& modelDir) {
    json model;
    try {
        // A ConvertError from readFile passes the handler below untouched, so a missing file is
        // not reported as bad JSON.
        model = json::parse(readFile(modelDir / "model.json"));
    } catch (const json::exception& e) {
        throw ConvertError(std::string("model.json is no valid JSON: ") + e.what());
    }
    if (!model.is_object() || !model.contains("modelTopology") || !model["modelTopology"].is_object() ||
        !model.contains("weightsManifest") || !model["weightsManifest"].is_array())
        throw ConvertError("model.json has no graph topology and weights manifest");

    json topology = model["modelTopology"];
    if (auto library = topology.find("library"); library != topology.end()) {
        // A library whose entries are all empty defines nothing, so it can be dropped; one with
        // content would be lost by that and is refused.
        for (const auto& [key, value] : library->items())
            if (!value.empty()) throw ConvertError("graphs with functions (" + key + ") are not supported");
        topology.erase(library);
    }
    if (!topology.contains("node") || !topology["node"].is_array())
        throw ConvertError("the graph topology has no nodes");
    // Must come before the parse below, which expects bytes fields as base64 text.
    for (json& node : topology["node"])
        if (node.is_object() && node.contains("attr") && node["attr"].is_object())
            for (auto& [key, value] : node["attr"].items()) bytesToBase64(value);

    tf::GraphDef graph;
    google::protobuf::util::JsonParseOptions options;
    options.ignore_unknown_fields = false;
    if (auto status = google::protobuf::util::JsonStringToMessage(topology.dump(), &graph, options); !status.ok())
        throw ConvertError("the graph topology does not parse: " + status.ToString());

    // These pointers lead into `graph`, so no node may be added or removed while the map is in
    // use.
    std::map<std::string, tf::NodeDef*> consts;
    for (tf::NodeDef& node : *graph.mutable_node())
        if (node.op() == "Const") consts[node.name()] = &node;

    for (const json& group : model["weightsManifest"]) {
        if (!group.is_object() || !group.contains("paths") || !group["paths"].is_array() ||
            !group.contains("weights") || !group["weights"].is_array())
            throw ConvertError("a weights manifest group has no paths or weights");
        // A group's shards are joined before they are cut up, so a weight may begin in one shard
        // and end in the next.
        std::string data;
        for (const json& path : group["paths"]) {
            if (!path.is_string()) throw ConvertError("a weight shard path is no text");
            data += readFile(shardPath(modelDir, path.get<std::string>()));
        }
        // Weights lie back to back in manifest order, and each group starts again at zero.
        size_t offset = 0;
        for (const json& w : group["weights"]) {
            if (!w.is_object() || !w.contains("name") || !w["name"].is_string() || !w.contains("shape") ||
                !w["shape"].is_array() || !w.contains("dtype") || !w["dtype"].is_string())
                throw ConvertError("a weight entry lacks its name, shape or type");
            if (w.contains("quantization")) throw ConvertError("quantised weights are not supported");
            ManifestWeight weight{w["name"].get<std::string>(), {}, dtypeOf(w["dtype"].get<std::string>())};
            // An empty shape is a scalar: the count stays 1 and the weight takes four bytes.
            size_t count = 1;
            for (const json& d : w["shape"]) {
                if (!d.is_number_integer() || d.get<int64_t>() < 0)
                    throw ConvertError("weight " + weight.name + " has a bad shape");
                const auto size = static_cast<size_t>(d.get<int64_t>());
                // Dividing first keeps the product below from overflowing. With 24 bytes and shape
                // [2, 3], 1 is within 24 / 2 and 2 within 24 / 3, giving 6 elements. This compares
                // elements with bytes; the exact check follows.
                if (size != 0 && count > data.size() / size)
                    throw ConvertError("weight " + weight.name + " is larger than its shards");
                weight.shape.push_back(d.get<int64_t>());
                count *= size;
            }
            const size_t bytes = count * 4;
            // `offset` never passes data.size(), so the subtraction cannot wrap. With 8 bytes
            // left, a weight of 3 elements needs 12 and throws.
            if (data.size() - offset < bytes)
                throw ConvertError("the weight shards end inside weight " + weight.name);
            auto it = consts.find(weight.name);
            if (it == consts.end()) throw ConvertError("weight " + weight.name + " has no constant in the graph");
            tf::TensorProto* tensor = (*it->second->mutable_attr())["value"].mutable_tensor();
            if (tensor->dtype() != weight.dtype) throw ConvertError("weight " + weight.name + " changes its type");
            std::vector<int64_t> graphShape;
            for (const auto& dim : tensor->tensor_shape().dim()) graphShape.push_back(dim.size());
            // The rank counts as well: [6] does not match [2, 3], though both hold six elements.
            if (graphShape != weight.shape) throw ConvertError("weight " + weight.name + " changes its shape");
            if (!tensor->tensor_content().empty()) throw ConvertError("weight " + weight.name + " is given twice");
            // The bytes go in unconverted and constValues copies them straight out, so both depend
            // on the machine's byte order.
            static_assert(std::endian::native == std::endian::little, "weights are stored little-endian");
            tensor->set_tensor_content(data.substr(offset, bytes));
            offset += bytes;
        }
        if (offset != data.size()) throw ConvertError("the weight shards hold more bytes than the manifest names");
    }
    // Runs after all groups, since any of them may fill a constant. Small constants may carry
    // their values in the topology instead, and a shape such as [0, 4] has no elements to fill.
    for (const auto& [name, node] : consts) {
        const tf::TensorProto& t = valueOf(*node);
        if (t.tensor_content().empty() && t.float_val_size() == 0 && t.int_val_size() == 0) {
            size_t count = 1;
            for (const auto& dim : t.tensor_shape().dim()) count *= static_cast<size_t>(dim.size());
            if (count > 0) throw ConvertError("constant " + name + " has no weights");
        }
    }
    return graph;
}

// A scalar gives an empty vector.
std::vector<int64_t> constShape(const tf::GraphDef& graph, const std::string& name) {
    std::vector<int64_t> shape;
    for (const auto& dim : valueOf(constNode(graph, name)).tensor_shape().dim())
        shape.push_back(dim.size());
    return shape;
}

namespace {
// `T` and `type` must describe the same element type, as the two callers below ensure.
template <typename T>
std::vector<T> constValues(const tf::GraphDef& graph, const std::string& name, tf::DataType type) {
    const tf::TensorProto& t = valueOf(constNode(graph, name));
    if (t.dtype() != type) throw ConvertError("constant " + name + " has another type");
    std::vector<T> values;
    // Raw content takes precedence over the value lists; 24 bytes give 6 values. Copying with
    // memcpy avoids reading the string's buffer through a pointer of another type.
    if (!t.tensor_content().empty()) {
        values.resize(t.tensor_content().size() / sizeof(T));
        std::memcpy(values.data(), t.tensor_content().data(), values.size() * sizeof(T));
    } else if constexpr (std::is_same_v<T, float>) {
        values.assign(t.float_val().begin(), t.float_val().end());
    } else {
        values.assign(t.int_val().begin(), t.int_val().end());
    }
    return values;
}
}  // namespace

// The values come flat, without their dimensions, which constShape gives. An int32 constant throws
// here and is not converted.
std::vector<float> constFloats(const tf::GraphDef& graph, const std::string& name) {
    return constValues<float>(graph, name, tf::DT_FLOAT);
}

std::vector<int32_t> constInts(const tf::GraphDef& graph, const std::string& name) {
    return constValues<int32_t>(graph, name, tf::DT_INT32);
}

}  // namespace modelconvert
