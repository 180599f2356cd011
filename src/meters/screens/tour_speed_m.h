#pragma once
// Duroz I's tour, opened from the meter's Tour button.
#include "kit/widgets/tour_pager.h"

namespace meters {

class tourSpeedM final : public kit::TourPager {
    Q_OBJECT
public:
    tourSpeedM();
};

}  // namespace meters
