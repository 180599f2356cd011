#pragma once
// What a darknet network description says about its weights file, checked before loading:
// OpenCV reads a short weights file past its end.
#include <cstdint>
#include <optional>
#include <string>

namespace vision {

struct DarknetShape {
    int inputWidth = 0, inputHeight = 0;
    int64_t parameters = 0;  // 32-bit floats the weights file holds after its header
};

// Parses a cfg's layers; nullopt with `error` set when it cannot be read or uses a layer kind
// whose parameters are not counted here.
std::optional<DarknetShape> readDarknetShape(const std::string& cfgPath, std::string* error);

// Empty when the weights file at `weightsPath` has exactly the size `shape` needs (header of
// 16 or 20 bytes by its version); else a message naming both sizes.
std::string checkDarknetWeights(const DarknetShape& shape, const std::string& weightsPath);

}  // namespace vision
