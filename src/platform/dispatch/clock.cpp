/*
 * Reads CLOCK_MONOTONIC as fractional seconds, which setting the wall clock does not disturb.
 */
#include "platform/dispatch/clock.h"

#include <ctime>

namespace dispatch {

double monotonicNow() {
    timespec ts{};
    clock_gettime(CLOCK_MONOTONIC, &ts);
    return static_cast<double>(ts.tv_sec) + static_cast<double>(ts.tv_nsec) * 1e-9;
}

}  // namespace dispatch
