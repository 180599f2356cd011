#pragma once
// What the Duroz I screen hands to its settings screen, and what that screen asks of it. (The
// results screens get the session's SpeedMResultsHandover.)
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

}  // namespace meters
