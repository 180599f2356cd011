/*
 * Draws two lines of text with a shadow onto a copy of a picture and encodes a picture as JPEG.
 * imprintSnapshot() takes its layout from the picture's own size and hands over to imprintLines(),
 * which callers with another layout use directly.
 */
#include "kit/widgets/snapshot.h"

#include <QFont>
#include <QPainter>

#include "platform/image/codec.h"
#include "platform/image/qimage_bridge.h"

namespace kit {

// Everything but the top offset of 10 scales with the width: 900 by 1200 gives a speed font of 60
// at (20, 10) and a date font of 30 at (30, 1155).
SnapshotLayout snapshotLayout(int width, int height) {
    const double w = width, h = height;
    return {w / 15, QPointF(w / 45, 10), w / 30, QPointF(w / 30, h - w / 20)};
}

namespace {

void drawLine(QPainter& p, const QString& text, double fontPixels, QPointF at, const QColor& shadow) {
    QFont font = p.font();
    font.setWeight(QFont::Normal);
    // Rounded to the nearest pixel and kept at 1 or more, as QFont takes no pixel size of zero.
    font.setPixelSize(std::max(1, int(fontPixels + 0.5)));
    p.setFont(font);
    const QRectF box(at, QSizeF(1e6, fontPixels * 2));
    p.setPen(shadow);
    p.drawText(box.translated(1, 1), Qt::AlignLeft | Qt::AlignTop, text);
    p.setPen(Qt::white);
    p.drawText(box, Qt::AlignLeft | Qt::AlignTop, text);
}

}  // namespace

QImage imprintSnapshot(const QImage& picture, const QString& speedLine, const QString& dateLine) {
    return imprintLines(picture, speedLine, dateLine, snapshotLayout(picture.width(), picture.height()),
                        QColor(0, 0, 0, 128));
}

QImage imprintLines(const QImage& picture, const QString& speedLine, const QString& dateLine, const SnapshotLayout& l,
                    const QColor& shadow) {
    if (picture.isNull()) return {};
    // Painting goes to `out` alone; the caller's picture keeps its pixels.
    QImage out = picture.convertToFormat(QImage::Format_ARGB32);
    QPainter p(&out);
    p.setRenderHint(QPainter::TextAntialiasing);
    drawLine(p, speedLine, l.speedFont, l.speedAt, shadow);
    drawLine(p, dateLine, l.dateFont, l.dateAt, shadow);
    p.end();
    return out;
}

std::optional<std::vector<uint8_t>> snapshotJpeg(const QImage& imprinted, const std::string& description,
                                                 std::string* error) {
    auto bgra = image::fromQImage(imprinted);
    if (!bgra) {
        if (error) *error = "No image";
        return std::nullopt;
    }
    return image::encodeJpeg(*bgra, kSnapshotQuality, description, error);
}

}  // namespace kit
