#pragma once

namespace dispatch {

// Seconds on CLOCK_MONOTONIC: the base of frame times and of the main queue's timers.
double monotonicNow();

}  // namespace dispatch
