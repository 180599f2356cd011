#pragma once
// BGRA pictures as QImage and back. On this little-endian platform QImage::Format_ARGB32 keeps its
// pixels in memory as blue, green, red, alpha, so the bytes are shared rather than converted.
#include <filesystem>
#include <optional>
#include <string>

#include <QImage>

#include "platform/image/bgra_image.h"

namespace image {

// Takes over the picture's pixels without copying; the QImage frees them. Null for an invalid picture.
QImage toQImage(BgraImage&& image);
// A view of the picture's pixels without copying: valid only while `image` lives unchanged.
QImage viewAsQImage(const BgraImage& image);
// A copy of any QImage as BGRA (converted when it has another format); nullopt for a null image.
std::optional<BgraImage> fromQImage(const QImage& image, double time = 0);
// A JPEG file as a picture; none, with the reason in `error`, when it is missing or unreadable.
std::optional<QImage> readJpegFile(const std::filesystem::path& file, std::string* error = nullptr);

}  // namespace image
