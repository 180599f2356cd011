#pragma once
// JPEG and PNG pictures in memory. Encoders take a BGRA picture; decoders give one (alpha 255 for
// pictures without alpha). Damaged or truncated input gives an error text, never a crash.
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "platform/image/bgra_image.h"

namespace image {

using Bytes = std::vector<uint8_t>;

// How a JPEG file keeps its colour: chroma at half width and height (4:2:0), at half width only
// (4:2:2, as most webcams send it), at full size (4:4:4), or no colour at all (grey).
enum class JpegChroma { half, halfWidth, full, none };

// quality 1 (smallest) .. 100 (best), clamped. A non-empty description is stored as the picture's
// description tag (ImageDescription in an Exif APP1 block). nullopt with *error set for an invalid
// picture or a description too long for one block.
std::optional<Bytes> encodeJpeg(const BgraImage& image, int quality, const std::string& description = {},
                                std::string* error = nullptr, JpegChroma chroma = JpegChroma::half);
std::optional<BgraImage> decodeJpeg(const Bytes& data, std::string* error = nullptr);

// The description tag of a JPEG file's Exif block; nullopt when there is none (or no JPEG).
std::optional<std::string> jpegDescription(const Bytes& data);

std::optional<Bytes> encodePng(const BgraImage& image, std::string* error = nullptr);
std::optional<BgraImage> decodePng(const Bytes& data, std::string* error = nullptr);

}  // namespace image
