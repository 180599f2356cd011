#pragma once
// The remote camera's stamp: the speed in large type 30 pixels from the top-left corner, the date
// below, each white with a dark shadow; sizes follow the still's width.
#include <QImage>
#include <QString>

#include "kit/widgets/snapshot.h"

namespace meters {

kit::SnapshotLayout remoteSnapLayout(int width, int height);
QImage imprintRemoteSnap(const QImage& still, const QString& speedText, const QString& dateString);

}  // namespace meters
