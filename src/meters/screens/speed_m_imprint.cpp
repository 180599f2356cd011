#include "meters/screens/speed_m_imprint.h"

#include <QFont>
#include <QFontMetricsF>
#include <QPainter>

#include "kit/widgets/snapshot.h"
#include "platform/image/qimage_bridge.h"

namespace meters {

namespace {

// Text drawn with its top-left corner at `at`, with the shadow under it when there is one.
double drawText(QPainter& p, const QString& text, double pixels, QPointF at, const QColor& colour, bool shadow) {
    if (text.isEmpty() || !(pixels > 0)) return 0;
    QFont font = p.font();
    font.setPixelSize(std::max(1, static_cast<int>(pixels)));
    p.setFont(font);
    const QFontMetricsF metrics(font);
    const QPointF base = at + QPointF(0, metrics.ascent());
    if (shadow) {
        p.setPen(QColor(0, 0, 0, 153));
        p.drawText(base + QPointF(1, 1), text);
    }
    p.setPen(colour);
    p.drawText(base, text);
    return metrics.horizontalAdvance(text);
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
        QPainter p(&out);
        p.setRenderHint(QPainter::TextAntialiasing);
        const QColor colour = s.dark ? QColor(13, 38, 55) : QColor(Qt::white);
        const QString line = QString::fromStdString(s.speedLine);
        const int large = std::clamp(static_cast<int>(s.largeChars), 0, static_cast<int>(line.size()));
        const double x = s.speedX;
        const double advance = drawText(p, line.left(large), s.largeFont, QPointF(x, s.speedY), colour, !s.dark);
        // The smaller characters share the large ones' top.
        drawText(p, line.mid(large), s.smallFont, QPointF(x + advance, s.speedY), colour, !s.dark);
        drawText(p, QString::fromStdString(s.dateLine), s.dateFont, QPointF(s.dateX, s.dateY), Qt::white, !s.dark);
    }
    return kit::snapshotJpeg(out, s.speedLine, error);
}

}  // namespace meters
