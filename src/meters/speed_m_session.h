#pragma once
// A Duroz I measuring session: the camera and its exposure program, the grid tracker on the frame
// queue, the result when a measurement ends, speech, the snapshot "snap.jpg" and its stamped copy
// in the album, the "speedlog" line, and the two companions: the remote camera over the peer link
// (advertised while "remoteCam" is on; told "reset", "shoot" and "speed") and the watch (told
// START/STOP and the speed; its "start" presses START/STOP). Plain C++: the speedM screen shows
// its state and forwards the user's input; the replay tool drives it from a movie.
//
// Threads: the session is made, used and destroyed on the main queue, and every observer call but
// frameSearched comes there. tearDown() (at the latest the destructor) joins the frame queue and
// ends the links; nothing is reported afterwards.
#include <cstdint>
#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "kit/live_camera.h"
#include "kit/picture_span.h"
#include "meters/snap_imprint.h"
#include "meters/speed_log.h"
#include "meters/speed_m_result.h"
#include "meters/speed_m_set.h"
#include "platform/capture/discovery.h"
#include "platform/dispatch/cancel.h"
#include "platform/image/bgra_image.h"
#include "platform/net/peer_link.h"
#include "platform/net/watch_link.h"

namespace services {
class PhotoLibrary;
class Speaker;
}  // namespace services
namespace store {
class UserDefaults;
}

namespace meters {

class SpeedMLink;
class SpeedMTracker;
class WatchDialogue;
class SpeedMExposure;
struct FrameReport;
struct DroppedTrack;

// What the screen shows apart from the speed and the snapshot.
struct SpeedMView {
    std::string startTitle = "START";
    bool leftZoneShown = true;   // by "direction": both, the left only (1) or the right only (2)
    bool rightZoneShown = true;
    bool leftLit = false;        // a zone flashing (half a second)
    bool rightLit = false;
    bool sliderShown = false;    // the position slider
    float sliderValue = 0;       // pixels, 0 .. 1280, from the left edge
    bool motionWarning = false;  // the scene moves too much to measure
    bool zoomShown = false;      // the zoom slider: a camera that zooms, while stopped
    bool darkLabels = false;     // the picture under the speed is bright: dark speed and unit
    bool speedShown = true;      // the speed and unit labels
    std::string unitText = "m/s";
    bool remoteCamShown = false;  // "remoteCam" on: the link's icon and label instead of the tour button
    std::string linkIcon;         // "camera_yellow.png", "camera_green.png", "camera_red.png"
    std::string linkText;         // "Connecting", "Connected", "No connection"
    // Why the last crossing gave no speed and what to change; empty once a speed is shown or START
    // is pressed.
    std::string notice;
    kit::PictureSpan picture;  // where the camera's picture lies across the frame: the zones go at its edges
    bool operator==(const SpeedMView&) const = default;
};

class SpeedMObserver {
public:
    virtual ~SpeedMObserver() = default;
    virtual void viewChanged(const SpeedMView&) {}
    // The large speed: `text` ("00" for a speed not above 0) with `decimals` fraction digits.
    virtual void speedShown(const std::string& /*text*/, int /*decimals*/) {}
    // The snapshot view: the new "snap.jpg" (shown when "saveSnap" is on), or cleared at START.
    virtual void snapshotShown(const std::filesystem::path& /*file*/) {}
    virtual void snapshotCleared() {}
    virtual void alertRaised(const std::string& /*title*/, const std::string& /*message*/) {}
    // The camera failed or there is none: said, not left as a frozen picture.
    virtual void cameraProblem(const std::string& /*message*/) {}
    // Each result (not a refused one); a recomputation after the settings comes with `again`.
    virtual void resultMeasured(const SpeedMResult& /*result*/, bool /*again*/) {}
    // Frame queue: a frame the grid has just searched (the preview).
    virtual void frameSearched(const image::FramePtr&) {}
};

// What "showResultsM" hands over: copies, so the results screen never shares the session's arrays.
struct SpeedMResultsHandover {
    std::string resultsText;
    std::vector<double> timeArray;
    std::vector<double> posArray;
    double recWidth = kRecWidth;
};

class SpeedMSession {
public:
    struct Services {
        std::function<capture::DiscoveredCameras()> discoverCameras;
        store::UserDefaults* defaults = nullptr;
        services::PhotoLibrary* photos = nullptr;
        services::Speaker* speaker = nullptr;
        std::optional<std::filesystem::path> temporaryDir;  // where "snap.jpg" goes; none: not written
        std::function<double()> wallClock;                  // seconds since 1970 (log, imprint)
        // Runs on the frame queue before each frame is searched, with its time (replays keep the
        // main queue in step with the movie through it).
        std::function<void(double frameTime)> frameGate;
        net::PeerLinkFactory peerLinks;    // the remote camera's link; unset: no remote camera
        net::WatchLinkFactory watchLinks;  // the watch's; unset: no watch
        double reconnectDelay = 5;         // seconds after a lost camera
        double restartDelay = 2;           // seconds from a result to the automatic restart
        double armDelay = 0.5;             // seconds from START to the armed grid
        // The album's JPEG: the snapshot with the stamp drawn on it; none (with the reason) when it
        // cannot be made. Unset: nothing goes to the album.
        std::function<std::optional<std::vector<uint8_t>>(const image::BgraImage& picture, const SnapImprint& stamp,
                                                          std::string* error)>
            stampSnapshot;
    };

    explicit SpeedMSession(Services services);
    ~SpeedMSession();
    SpeedMSession(const SpeedMSession&) = delete;
    SpeedMSession& operator=(const SpeedMSession&) = delete;

    void setObserver(SpeedMObserver* observer) { observer_ = observer; }

    // The screen loads: the camera starts, the watch session opens.
    void open();
    // The screen appears: the records are read again, the zones, unit and link follow them (the
    // link advertised while "remoteCam" is on, ended when off), the exposure program is derived
    // again, the album checked when snapshots are on, and after the settings the last result is
    // computed again.
    void appear();
    // The screen leaves: the link ends and "remoteCam" is stored off.
    void leave();

    // START / STOP (the button and the watch).
    void startTracking();
    // The settings screen's calls.
    void fromSetUp();          // back from the settings: appear() computes the last result again
    void connectCam();         // the remote camera switch on
    void tearDownMultipeer();  // and off
    void setFPS(bool slow);    // 10 frames a second, or 30 with the zoom back to 1
    // The zoom slider.
    void zoomCamera(double zoom);

    // Stops the camera (joining its frame queue), the timers, the links; nothing is reported after.
    void tearDown();

    // State.
    const SpeedMView& view() const { return view_; }
    const SpeedMSet& setUp() const { return set_; }
    bool trackingStarted() const { return trackingStarted_; }
    bool tracking() const;
    bool connected() const;  // a remote camera is linked
    bool watch() const;      // a watch companion has joined
    const std::optional<SpeedMResult>& lastResult() const { return last_; }
    SpeedMResultsHandover resultsHandover() const;
    double fov() const;  // field-of-view factor of the frames, at zoom 1
    double zoom() const { return zoom_; }
    kit::LiveCamera& camera() { return camera_; }
    std::optional<std::filesystem::path> snapFile() const;

private:
    void setupCamera();
    void cameraFailed(const std::string& message);
    void readRecords();
    void setStopped();
    void enableTracking();
    void onFrame(const image::FramePtr& frame);
    void frameReported(const FrameReport& report, image::FramePtr snapshot);
    void stopTracking(SpeedMTrack track, image::FramePtr snapshot);
    void trackDropped(const DroppedTrack& dropped);
    void writeSnapshot(const image::FramePtr& snapshot);
    void showNotice(std::string notice);
    void calcResult(bool again);
    void saveToAlbum(const SpeedMResult& result, const std::string& dateStamp, const SpeedLogLine& line);
    void checkPhotos();
    void changeView(const std::function<void(SpeedMView&)>& change);
    void flashZone(bool right);
    void applyFrameRate();
    double wallNow() const { return services_.wallClock(); }

    Services services_;
    SpeedMObserver* observer_ = nullptr;
    SpeedMView view_;
    SpeedMSet set_;
    double distance_ = 0, distanceR_ = 0, metresPerUnit_ = 1;
    double zoom_ = 1;
    bool canZoom_ = false;
    bool trackingStarted_ = false;
    bool autoReset_ = false;
    bool fromSet_ = false;
    bool fromRight_ = false;
    bool tornDown_ = false;
    std::string cameraProblem_;
    std::optional<SpeedMResult> last_;
    std::optional<SpeedMTrack> lastTrack_;  // the last measurement's points, as cleaned
    bool logged_ = false;                   // the last measurement's speed is in the log
    double measuredZoom_ = 1;               // the zoom the last measurement was taken at
    image::FramePtr snapFrame_;             // the last measurement's snapshot
    bool snapHigh_ = false;
    image::FramePtr pendingSnap_;           // frame queue only: this measurement's snapshot so far

    dispatch::Lifetime lifetime_;
    dispatch::Cancel armTimer_, restartTimer_, leftFlash_, rightFlash_;
    std::unique_ptr<SpeedMExposure> exposure_;
    std::unique_ptr<WatchDialogue> watch_;
    std::unique_ptr<SpeedMLink> link_;
    std::unique_ptr<SpeedMTracker> tracker_;
    kit::LiveCamera camera_;  // last: stops (and joins its frame queue) first
};

}  // namespace meters
