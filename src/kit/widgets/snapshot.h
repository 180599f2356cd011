#pragma once
// The snapshot: the mid-path frame with the speed and the date imprinted, as the photo album gets it.
#include <QColor>
#include <QImage>
#include <QPointF>
#include <QString>
#include <optional>
#include <string>
#include <vector>

namespace kit {

inline constexpr int kSnapshotQuality = 70;

// Where the two lines go on a picture of width w and height h: font sizes in pixels and the
// top-left corners of the texts.
struct SnapshotLayout {
    double speedFont = 0;
    QPointF speedAt;
    double dateFont = 0;
    QPointF dateAt;
};
SnapshotLayout snapshotLayout(int width, int height);

// The picture with "speed unit" and the date line drawn over it in white with a soft shadow.
QImage imprintSnapshot(const QImage& picture, const QString& speedLine, const QString& dateLine);

// The same with another layout and shadow colour (the shadow is offset by one pixel right and down).
QImage imprintLines(const QImage& picture, const QString& speedLine, const QString& dateLine, const SnapshotLayout& layout,
                    const QColor& shadow);

// The imprinted picture as JPEG with "speed unit" as its description; none with *error set.
std::optional<std::vector<uint8_t>> snapshotJpeg(const QImage& imprinted, const std::string& description,
                                                 std::string* error);

}  // namespace kit
