/*
 * Turns a stored number into a tracking mode, and a mode into the size of its search crop.
 */
#include "live/track_types.h"

namespace live {

trackingMode trackingModeFrom(int objectType) {
    switch (objectType) {
    case 1: return trackingMode::car;
    case 2: return trackingMode::human;
    default: return trackingMode::object;
    }
}

Size zoneSizeFor(trackingMode mode) {
    switch (mode) {
    case trackingMode::car: return {0.5, 0.8};
    case trackingMode::human: return {0.3, 0.8};
    // Leaves the switch for the final return, which also covers a value outside the enum.
    case trackingMode::object: break;
    }
    return {0.375, 0.7};
}

}  // namespace live
