/*
 * Turns a frame into a stamped JPEG in one pass: the picture is converted to an image, the lines
 * are painted on it, and the result goes to the encoder. Positions and font sizes come from the
 * imprint in picture pixels. No state is kept between calls.
 */
#include "meters/screens/speed_m_imprint.h"

#include <QFont>
#include <QFontMetricsF>
#include <QPainter>
#include <algorithm>

#include "kit/widgets/snapshot.h"
#include "platform/image/qimage_bridge.h"

namespace meters {

namespace {

QFont fontOf(const QPainter& p, double pixels) {
    QFont font = p.font();
    // The cast drops fractions, so 0.6 would become 0, which Qt rejects as a pixel size; the floor
    // of 1 prevents that.
    font.setPixelSize(std::max(1, static_cast<int>(pixels)));
    return font;
}

// Text drawn on the baseline `base`, with the shadow under it when there is one; answers its width.
double drawText(QPainter& p, const QString& text, const QFont& font, QPointF base, const QColor& colour, bool shadow) {
    if (text.isEmpty()) return 0;
    p.setFont(font);
    // The shadow goes first so that the text covers it.
    if (shadow) {
        p.setPen(QColor(0, 0, 0, 153));
        p.drawText(base + QPointF(1, 1), text);
    }
    p.setPen(colour);
    p.drawText(base, text);
    return QFontMetricsF(font).horizontalAdvance(text);
}

}  // namespace

std::optional<std::vector<uint8_t>> stampSpeedMSnapshot(const image::BgraImage& picture, const SnapImprint& s,
                                                        std::string* error) {
    QImage out = image::viewAsQImage(picture).convertToFormat(QImage::Format_ARGB32);
    if (out.isNull()) {
        if (error != nullptr) *error = "No image";
        return std::nullopt;
    }
    {
        // The inner scope ends the painter before the image is encoded.
        QPainter p(&out);
        p.setRenderHint(QPainter::TextAntialiasing);
        const QColor colour = s.dark ? QColor(13, 38, 55) : QColor(Qt::white);
        const QString line = QString::fromStdString(s.speedLine);
        // With "87.4 km/h", 4 puts "87.4" in large type; 20 is clamped to 9, leaving the small
        // part empty.
        const int largeChars = std::clamp(s.largeChars, 0, static_cast<int>(line.size()));
        // The speed line's top at speedY; its smaller characters stand on the large ones' baseline.
        const QFont large = fontOf(p, s.largeFont), small = fontOf(p, s.smallFont), date = fontOf(p, s.dateFont);
        // Qt draws from the baseline, so a top of 5 with an ascent of 60 gives 65.
        const QPointF base(s.speedX, s.speedY + QFontMetricsF(large).ascent());
        const double advance = drawText(p, line.left(largeChars), large, base, colour, !s.dark);
        drawText(p, line.mid(largeChars), small, base + QPointF(advance, 0), colour, !s.dark);
        drawText(p, QString::fromStdString(s.dateLine), date, QPointF(s.dateX, s.dateY + QFontMetricsF(date).ascent()),
                 Qt::white, !s.dark);
    }
    return kit::snapshotJpeg(out, s.speedLine, error);
}

}  // namespace meters
