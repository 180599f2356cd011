/*
 * Moves pictures between BgraImage and QImage, and loads JPEG files by decoding to BGRA and
 * handing the pixels on. toQImage passes ownership, viewAsQImage only borrows, and fromQImage
 * copies.
 */
#include "platform/image/qimage_bridge.h"

#include <cstring>
#include <fstream>
#include <iterator>
#include <vector>

#include "platform/image/codec.h"

namespace image {

static_assert(Q_BYTE_ORDER == Q_LITTLE_ENDIAN, "Format_ARGB32 is BGRA in memory only on little-endian hosts");

QImage toQImage(BgraImage&& image) {
    if (!image.valid()) return {};
    // The vector moves to the heap so that its address lasts as long as the QImage, whose cleanup
    // function deletes it after the last copy is gone. Only pixels is moved from, so the width,
    // height and row length can still be read below.
    auto* owned = new std::vector<uint8_t>(std::move(image.pixels));
    return QImage(owned->data(), image.width, image.height, image.rowBytes, QImage::Format_ARGB32,
                  [](void* p) { delete static_cast<std::vector<uint8_t>*>(p); }, owned);
}

QImage viewAsQImage(const BgraImage& image) {
    if (!image.valid()) return {};
    return QImage(image.pixels.data(), image.width, image.height, image.rowBytes, QImage::Format_ARGB32);
}

std::optional<BgraImage> fromQImage(const QImage& source, double time) {
    if (source.isNull()) return std::nullopt;
    const QImage img = source.format() == QImage::Format_ARGB32 ? source
                                                                 : source.convertToFormat(QImage::Format_ARGB32);
    auto out = BgraImage::make(img.width(), img.height(), time);
    if (!out) return std::nullopt;
    // Copied row by row because the two pictures may pad their rows differently; only the width *
    // 4 pixel bytes are taken.
    for (int y = 0; y < img.height(); ++y) std::memcpy(out->row(y), img.constScanLine(y), size_t(out->width) * 4);
    return out;
}

std::optional<QImage> readJpegFile(const std::filesystem::path& file, std::string* error) {
    std::ifstream in(file, std::ios::binary);
    if (!in) {
        if (error) *error = "cannot open " + file.string();
        return std::nullopt;
    }
    // The extra parentheses keep this from being parsed as a function declaration.
    Bytes bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    auto decoded = decodeJpeg(bytes, error);
    if (!decoded) return std::nullopt;
    QImage picture = toQImage(std::move(*decoded));
    if (picture.isNull()) return std::nullopt;
    return picture;
}

}  // namespace image
