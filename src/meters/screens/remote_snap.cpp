/*
 * Lays out and draws the stamp on a remote still.
 */
#include "meters/screens/remote_snap.h"

namespace meters {

kit::SnapshotLayout remoteSnapLayout(int width, int height) {
    const double w = width, h = height;
    // In doubles, so nothing is rounded: 1920 x 1080 gives sizes 128 and 48, the second line at y
    // = 1080 - 76.8 - 30 = 973.2.
    return {w / 15, QPointF(30, 30), w / 40, QPointF(30, h - w / 25 - 30)};
}

QImage imprintRemoteSnap(const QImage& still, const QString& speedText, const QString& dateString) {
    return kit::imprintLines(still, speedText, dateString, remoteSnapLayout(still.width(), still.height()),
                              QColor(0, 0, 0, 153));
}

}  // namespace meters
