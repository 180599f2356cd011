#pragma once
// The recording screen's choice of camera mode and the field-of-view factor of its recordings.
#include <optional>
#include <vector>

#include "platform/capture/format.h"

namespace video {

// Among the 1280 x 720 modes (every mode arrives as full-range NV12): `fast` has the highest
// maximum rate of its first range, an earlier one kept on a tie; `reference` is the last mode that
// is not binned. None where no mode qualifies.
struct VideoFormatChoice {
    std::optional<size_t> fast;
    std::optional<size_t> reference;
};
VideoFormatChoice chooseVideoFormats(const std::vector<capture::Format>& formats);

// The rate the recording runs at for a mode's maximum rate: 240, 120, 60 or 30.
int frmRateFor(double maxRate);

// The field-of-view factor of the fast mode at zoom 1, in single precision. Without a measured
// field of view for this device (fovTested below 1), 2 x tan(half its view angle); with one, the
// measured 1280 x 720 factor scaled by the fast mode's angle against the reference mode's (the
// fast mode's own factor where there is no reference mode).
float setupFovFactor(double fastAngle, std::optional<double> referenceAngle, int fovTested, float fovHD);

// The factor stored with a recording: halved while the zoom control shows its second segment.
float recordingFov(float setupFactor, bool zoomed);

}  // namespace video
