/*
 * Works out from a network's text description how many weights it has, and so how long its weights
 * file must be. readDarknetShape() splits the text into sections, then walks them in order,
 * carrying the channel count from layer to layer. checkDarknetWeights() takes the resulting shape
 * and compares file lengths; the weights themselves are not read.
 */
#include "platform/vision/darknet_cfg.h"

#include <cstring>
#include <filesystem>
#include <fstream>
#include <map>
#include <sstream>
#include <vector>

namespace vision {
namespace {

struct Section {
    std::string kind;
    std::map<std::string, std::string> values;
    int integer(const std::string& key, int fallback) const {
        auto it = values.find(key);
        // std::stoi throws on a value that is no number or is out of range; readDarknetShape()
        // catches that and reports it.
        return it == values.end() ? fallback : std::stoi(it->second);
    }
};

std::string trim(const std::string& s) {
    const size_t b = s.find_first_not_of(" \t\r");
    if (b == std::string::npos) return {};
    return s.substr(b, s.find_last_not_of(" \t\r") - b + 1);
}

std::vector<int> integers(const std::string& list) {
    std::vector<int> out;
    std::stringstream in(list);
    for (std::string item; std::getline(in, item, ',');) out.push_back(std::stoi(trim(item)));
    return out;
}

}  // namespace

// The text in error is written only on failure, and the pointer must not be null then.
std::optional<DarknetShape> readDarknetShape(const std::string& cfgPath, std::string* error) {
    std::ifstream in(cfgPath);
    if (!in) {
        *error = "cannot read the network description " + cfgPath;
        return std::nullopt;
    }
    std::vector<Section> sections;
    for (std::string line; std::getline(in, line);) {
        line = trim(line.substr(0, line.find_first_of("#;")));
        if (line.empty()) continue;
        if (line.front() == '[' && line.back() == ']') {
            sections.push_back({line.substr(1, line.size() - 2), {}});
        } else if (auto eq = line.find('='); eq != std::string::npos && !sections.empty()) {
            // A key repeated in a section keeps its last value, and settings before the first
            // section are dropped.
            sections.back().values[trim(line.substr(0, eq))] = trim(line.substr(eq + 1));
        }
    }
    try {
        if (sections.empty() || (sections[0].kind != "net" && sections[0].kind != "network"))
            throw std::runtime_error("it does not start with [net]");
        DarknetShape shape;
        shape.inputWidth = sections[0].integer("width", 0);
        shape.inputHeight = sections[0].integer("height", 0);
        int channels = sections[0].integer("channels", 0);
        if (shape.inputWidth <= 0 || shape.inputHeight <= 0 || channels <= 0)
            throw std::runtime_error("its input size is missing");
        std::vector<int> outputs;  // channels out of each layer, for routes
        for (size_t i = 1; i < sections.size(); ++i) {
            const Section& s = sections[i];
            // Layers count from 0 after [net], so sections[1] is layer 0; route indexes use this
            // numbering.
            const int layer = static_cast<int>(outputs.size());
            if (s.kind == "convolutional" || s.kind == "conv") {
                const int filters = s.integer("filters", 1), size = s.integer("size", 1),
                          groups = s.integer("groups", 1);
                if (filters <= 0 || size <= 0 || groups <= 0 || channels % groups)
                    throw std::runtime_error("layer " + std::to_string(layer) + " has a bad convolution");
                shape.parameters += filters;  // biases
                // Batch normalisation stores a scale, a mean and a variance for each filter.
                if (s.integer("batch_normalize", 0)) shape.parameters += 3 * int64_t(filters);
                // Starting from int64_t keeps the whole product in 64 bits. With 3 channels in, 16
                // filters of size 3 and batch normalisation, the layer adds 16 + 48 + 16 * 3 * 3 *
                // 3 = 496.
                shape.parameters += int64_t(filters) * (channels / groups) * size * size;
                channels = filters;
            } else if (s.kind == "route") {
                int sum = 0;
                for (int index : integers(s.values.at("layers"))) {
                    // A negative index counts back from this layer: -1 in layer 5 is layer 4.
                    // Others are absolute. Only earlier layers are allowed, as later ones have no
                    // channel count yet.
                    const int at = index < 0 ? layer + index : index;
                    if (at < 0 || at >= layer) throw std::runtime_error("a route points outside the network");
                    sum += outputs[size_t(at)];
                }
                channels = sum;
            } else if (s.kind == "maxpool" || s.kind == "upsample" || s.kind == "yolo" || s.kind == "shortcut" ||
                       s.kind == "region" || s.kind == "dropout" || s.kind == "avgpool" || s.kind == "softmax") {
                // no weights; the channel count goes through
            } else {
                // Passing over an unknown kind could make the count wrong without notice, so it is
                // refused.
                throw std::runtime_error("its layer kind [" + s.kind + "] is not supported");
            }
            // Done for layers without weights too, or later route indexes would point at the wrong
            // layer.
            outputs.push_back(channels);
        }
        return shape;
    } catch (const std::exception& e) {
        *error = "the network description " + cfgPath + " cannot be used: " + e.what();
        return std::nullopt;
    }
}

// Returns an empty string when the length fits, else the reason it does not.
std::string checkDarknetWeights(const DarknetShape& shape, const std::string& weightsPath) {
    std::ifstream in(weightsPath, std::ios::binary);
    if (!in) return "cannot read the weights file " + weightsPath;
    int32_t version[3] = {0, 0, 0};
    if (!in.read(reinterpret_cast<char*>(version), sizeof version)) return "the weights file " + weightsPath + " has no header";
    // From version 0.2 on, the count of images seen is 64 bits wide.
    const bool wideSeen = (version[0] * 10 + version[1]) >= 2 && version[0] < 1000 && version[1] < 1000;
    // The three version numbers take 12 bytes, then comes the images-seen count, then 4 bytes a
    // weight: 496 weights with the wide count need 12 + 8 + 1984 = 2004.
    const uintmax_t expected = 12 + (wideSeen ? 8 : 4) + uintmax_t(shape.parameters) * 4;
    std::error_code ec;
    const uintmax_t actual = std::filesystem::file_size(weightsPath, ec);
    if (ec) return "cannot read the weights file " + weightsPath;
    if (actual != expected)
        return "the weights file " + weightsPath + " has " + std::to_string(actual) + " bytes; its network needs " +
               std::to_string(expected);
    return {};
}

}  // namespace vision
