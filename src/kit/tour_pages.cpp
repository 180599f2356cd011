/*
 * Computes a tour's content width and the page to indicate for a scroll offset.
 */
#include "kit/tour_pages.h"

#include <algorithm>
#include <cmath>

namespace kit {

float tourContentWidth(float viewWidth) { return kTourPages * viewWidth; }

int tourPage(double offset, double viewWidth) {
    // Written as a negation so that a NaN width also ends here.
    if (!(viewWidth > 0) || !std::isfinite(offset)) return 0;
    // At width 400, offset 199 gives page 0 and offset 200 gives page 1.
    const double page = std::floor((offset - viewWidth / 2) / viewWidth) + 1;
    return static_cast<int>(std::clamp(page, 0.0, double(kTourPages - 1)));
}

}  // namespace kit
