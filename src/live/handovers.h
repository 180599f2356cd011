#pragma once
// What the Live Speed screen hands to the screens it opens.
#include <string>
#include <vector>

#include "live/speed_fit.h"

namespace live {

// "showLiveSetup"
struct LiveSetupHandover {
    bool hasWide = false;    // an ultra-wide camera exists
    double camFov = 1.4;     // the Live Speed camera's field-of-view factor
    bool newDevice = false;  // fast enough for 30 fps in car and human mode
};

// "showLiveResults"
struct LiveResultsHandover {
    std::vector<ResultsPoint> resultsArray;
    std::string resultsText;
    Regression regression;
    int iKnee = 0;
};

}  // namespace live
