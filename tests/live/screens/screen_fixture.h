#pragma once
// A main window with the Live Speed screens registered under a stand-in Live Speed screen, fresh
// records, recorded alerts and shares, and the locale pinned.
#include <QImage>

#include "live/screens/live_results.h"
#include "support/window_test.h"

namespace livetest {

// A track of about 20 points along a fitted line, with a little scatter, and its result text.
live::LiveResults::Handover sampleMeasurement();

class ScreenTest : public testenv::WindowTest {
protected:
    ScreenTest();
};

}  // namespace livetest
