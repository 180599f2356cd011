#pragma once
// What the Duroz I screen hands to the screens it opens, and what its settings screen asks of it.
#include <string>
#include <vector>

namespace meters {

// The Duroz I screen's operations that its settings screen calls at once.
class remoteCamDelegate {
public:
    virtual ~remoteCamDelegate() = default;
    virtual void connectCam() = 0;         // start the remote-camera link
    virtual void tearDownMultipeer() = 0;  // end it
    virtual void fromSetUp() = 0;          // the settings screen closes: recompute the last result
    virtual void setFPS(bool slow) = 0;    // slow-object mode on or off
};

// "showSetupM"
struct SetupSpeedMHandover {
    bool fps60 = false;
    remoteCamDelegate* remoteDel = nullptr;  // the Duroz I screen, below the settings on the stack
};

// "showResultsM": copies of the last measurement's points.
struct ResultsSpeedMHandover {
    std::string resultsText;         // lines of label, tab, value
    std::vector<double> timeArray;   // seconds since the first detection
    std::vector<double> posArray;    // pixels from the entry edge
    double recWidth = 1280;          // the frame width the positions are measured in
};

}  // namespace meters
