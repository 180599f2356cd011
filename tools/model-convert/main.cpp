// model-convert MODEL_DIR OUT.pb OUT.pbtxt
// Turns a TF.js SSD graph model (model.json + weight shards) into a frozen graph and the text
// graph OpenCV's DNN module loads with it. Each output is written to a temporary name first.
#include <google/protobuf/text_format.h>

#include <cstdio>
#include <fstream>
#include <iostream>

#include "ssd_text_graph.h"

namespace {

void writeAtomically(const std::filesystem::path& path, const std::string& data) {
    const std::filesystem::path temp = path.string() + ".part";
    {
        std::ofstream out(temp, std::ios::binary | std::ios::trunc);
        out.write(data.data(), static_cast<std::streamsize>(data.size()));
        if (!out.flush()) throw modelconvert::ConvertError("cannot write " + temp.string());
    }
    std::filesystem::rename(temp, path);
}

}  // namespace

int main(int argc, char** argv) {
    if (argc != 4) {
        std::cerr << "usage: model-convert MODEL_DIR OUT.pb OUT.pbtxt\n";
        return 2;
    }
    try {
        const auto frozen = modelconvert::readTfjsModel(argv[1]);
        const auto layout = modelconvert::readSsdLayout(frozen);
        const auto text = modelconvert::makeSsdTextGraph(frozen, layout);
        std::string binary, printed;
        if (!frozen.SerializeToString(&binary) || !google::protobuf::TextFormat::PrintToString(text, &printed))
            throw modelconvert::ConvertError("cannot encode the graphs");
        writeAtomically(argv[2], binary);
        writeAtomically(argv[3], printed);
        std::cout << "model-convert: " << layout.inputWidth << " x " << layout.inputHeight << " input, "
                  << layout.numClasses << " classes, " << layout.layers.size() << " anchor layers, "
                  << frozen.node_size() << " nodes -> " << text.node_size() << " in the text graph\n";
    } catch (const std::exception& e) {
        std::cerr << "model-convert: " << e.what() << "\n";
        return 1;
    }
    return 0;
}
