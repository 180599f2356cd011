#pragma once
// The smallest Exif block that carries a picture description: a TIFF header and one directory
// with the ImageDescription entry. Internal to the JPEG codec.
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace image::exif {

// The APP1 payload ("Exif\0\0" + TIFF data), or nullopt when the text does not fit one block.
std::optional<std::vector<uint8_t>> descriptionBlock(const std::string& text);

// The description of an APP1 payload; nullopt when it is not an Exif block or has no such tag.
// Every offset is checked against the payload's size.
std::optional<std::string> readDescription(const uint8_t* data, size_t size);

// The description in the first Exif APP1 segment (before the picture data) of a JPEG file.
std::optional<std::string> findDescription(const std::vector<uint8_t>& jpeg);

}  // namespace image::exif
