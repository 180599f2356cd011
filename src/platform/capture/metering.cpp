#include "platform/capture/metering.h"

#include <algorithm>
#include <cmath>
#include <cstdint>

namespace capture {

double meteredTargetOffset(const image::Frame& frame) {
    if (!frame.hasPixels()) return 0;
    // Every 4th pixel of every 4th row is plenty for a mean and keeps this off the frame budget.
    constexpr int kStep = 4;
    uint64_t sum = 0, count = 0;
    for (int y = kStep / 2; y < frame.height(); y += kStep) {
        const uint8_t* row = frame.luma() + static_cast<size_t>(y) * frame.lumaRowBytes();
        for (int x = kStep / 2; x < frame.width(); x += kStep) sum += row[x];
        count += static_cast<uint64_t>((frame.width() - kStep / 2 + kStep - 1) / kStep);
    }
    if (count == 0) return 0;
    const double mean = std::max(0.5, static_cast<double>(sum) / static_cast<double>(count));
    return std::log2(mean / 118.0);
}

}  // namespace capture
