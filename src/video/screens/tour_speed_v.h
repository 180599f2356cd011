#pragma once
// The video mode's tour, shown by the recording screen on its first visit.
#include "kit/widgets/tour_pager.h"

namespace video {

class tourSpeedV final : public kit::TourPager {
    Q_OBJECT
public:
    tourSpeedV();
};

}  // namespace video
