#pragma once
// A two-device timing session: the device's camera and strip trigger, arming, the start and
// finish times taken from the trigger frames' own capture times, the result and its value in the
// chosen unit, the result sent back, the automatic re-arm, the stamped snapshot, and the link in
// either role with its clock estimate (TimingLink). Plain C++: the timing screen shows its state
// and forwards the user's input; the replay tool drives two of them with no screen at all.
//
// Threads: the session is made, used and destroyed on the main queue, and every call of the
// observer comes there too, but frameArrived(), which comes on the camera's frame queue. tearDown()
// (at the latest the destructor) stops the camera, joining its frame queue, ends the link and
// cancels every delayed call, so the observer hears nothing afterwards.
#include <atomic>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "kit/live_camera.h"
#include "meters/speed_r_record.h"
#include "meters/strip_trigger.h"
#include "meters/timing_link.h"
#include "platform/dispatch/cancel.h"
#include "platform/image/bgra_image.h"
#include "platform/image/frame.h"

namespace services {
class PhotoLibrary;
}
namespace store {
class UserDefaults;
}

namespace meters {

inline constexpr char kZoneArmedImage[] = "ruta_remote_red.png";
inline constexpr char kZoneDisarmedImage[] = "ruta_remote_green.png";
inline constexpr float kDefaultSensitivity = 0.8f;

// What the timing screen shows apart from the value.
struct SpeedRView {
    bool armed = false;
    std::string startTitle = "START";               // "STOP" while armed
    std::string zoneImage = kZoneDisarmedImage;     // kZoneArmedImage while armed
    bool zoneLit = false;                           // the band flashes for 0.5 s at each trigger
    std::string info;                               // the info label
    bool infoAlarm = false;                         // shown red instead of white
    std::string unitText = " m/s";                  // the unit label
    std::string timeLine;                           // finish device: the time and how far it may be off
    bool reconnectShown = false;                    // the Reconnect button
    bool operator==(const SpeedRView&) const = default;
};

// One timing, as the finish device measured it (and showed it).
struct TimingResult {
    double start = 0;     // the start device's trigger time on this device's clock, s
    double finish = 0;    // this device's trigger frame time, s
    double interval = 0;  // finish - start, s
    double value = 0;     // in the unit (the interval itself with the time unit)
    std::string unit;     // the unit text, beginning with a blank
    int decimals = 0;
    std::string text;     // the value as shown, in the user's locale
    double frameRate = 0; // this device's camera rate
    // How far the interval may be off, s: how closely each device placed its crossing between its
    // frames, and the bound of the clocks' difference when the start came.
    double startPlacing = 0, finishPlacing = 0, clockBound = 0;
    double uncertainty() const { return startPlacing + finishPlacing + clockBound; }
};

class SpeedRObserver {
public:
    virtual ~SpeedRObserver() = default;
    virtual void viewChanged(const SpeedRView&) {}
    // The value in large figures; `decimals` of them are the fraction. Arming shows "00" with 0.
    virtual void speedShown(const std::string& /*text*/, int /*decimals*/) {}
    // The settings screen's synchronisation text, progress and button.
    virtual void syncChanged(const SyncDisplay&) {}
    virtual void alertRaised(const std::string& /*title*/, const std::string& /*message*/) {}
    // The camera failed or there is none; `message` says what in the capture layer's words.
    virtual void cameraProblem(const std::string& /*message*/) {}
    // Finish device: each result, after it is shown and sent.
    virtual void resultMeasured(const TimingResult&) {}
    // Frame queue: each frame the trigger has looked at (the screen's preview).
    virtual void frameArrived(const image::FramePtr&) {}
};

class SpeedRSession final : private TimingLinkListener {
public:
    struct Services {
        dispatch::MainQueue* main = nullptr;  // none: dispatch::mainQueue()
        // The cameras; unset: no camera is opened and frames come only through frameArrived().
        std::function<capture::DiscoveredCameras()> discoverCameras;
        store::UserDefaults* defaults = nullptr;  // "setSpeedRemote"; none: all zeros
        services::PhotoLibrary* photos = nullptr;  // none: no snapshot is saved
        net::PeerLinkFactory linkFactory;          // unset: no link (the roles do nothing)
        TimingLink::Options link;                  // timers and the link's clock
        std::function<double()> wallClock;         // seconds since 1970, for the snapshot's date
        // The trigger state, kept by the program from one visit to the next; none: the session's own.
        std::shared_ptr<StripTrigger> trigger;
        // Where "snapR.jpg" (the finish frame) is written; none: not written.
        std::optional<std::filesystem::path> temporaryDir;
        // The album's JPEG of the finish frame with the value and date lines drawn on it; none
        // (with the reason) when it cannot be made. Unset: no snapshot is saved.
        std::function<std::optional<std::vector<uint8_t>>(const image::BgraImage& picture, const std::string& valueLine,
                                                          const std::string& dateLine, std::string* error)>
            stampSnapshot;
        double reArmDelay = 3;    // automatic re-arm after a result
        double snapDelay = 1;     // the snapshot after a result
        double flashTime = 0.5;   // the band's flash
    };

    explicit SpeedRSession(Services services);
    ~SpeedRSession() override;
    SpeedRSession(const SpeedRSession&) = delete;
    SpeedRSession& operator=(const SpeedRSession&) = delete;

    // Before open(): the frame queue reads it.
    void setObserver(SpeedRObserver* observer) { observer_ = observer; }

    // Starts the camera at 1280 x 720, 60 frames per second where it offers more than 55, else 30
    // (when the screen loads). False, with cameraProblem told, when there is no picture.
    bool open();
    // Reads "setSpeedRemote" again (the screen comes on screen, also back from its settings):
    // the start device's role starts, the album's access is checked when snapshots are on, the
    // unit label follows the record.
    void appear();
    // The same with a record in hand instead of the stored one (replays, tests).
    void useSettings(const SpeedRSettings& settings);

    // START / STOP, as the button does it (also the automatic re-arm).
    void startTracking();
    void setSensitivity(float sensitivity);
    float sensitivity() const { return sensitivity_.load(); }

    // The link, as the settings screen and the Reconnect button ask for it.
    void reConnect();
    void setUpPP();
    void startSync();
    void tearDownMultipeer();

    // Leaving the screen: the camera stops (its frame queue joined), the sync timer stops, the
    // link ends, delayed calls are cancelled. At the latest in the destructor.
    void tearDown();

    // Frame queue: one camera frame. The camera calls it; a replay or test may call it itself,
    // one frame at a time, on one thread.
    void frameArrived(const image::FramePtr& frame);
    // The rate of the frames given through frameArrived() without open() (60 or more picks the
    // 60-frame trigger). Main queue, before the first frame.
    void setFrameRate(double fps);

    // State (main queue).
    const SpeedRView& view() const { return view_; }
    const SpeedRSettings& settings() const { return settings_; }
    SyncDisplay syncDisplay() const;
    bool armed() const { return armed_.load(); }
    bool isStartSender() const;
    bool connected() const;
    std::optional<double> clockOffset() const;
    double startTime() const { return startTime_; }
    bool fps60() const { return fps60_.load(); }
    double frameRate() const { return frameRate_; }
    kit::LiveCamera& camera() { return camera_; }
    TimingLink* link() { return link_.get(); }

private:
    // TimingLinkListener
    void infoShown(const std::string& text, bool alarm) override;
    void syncInfoShown(const std::string& text) override;
    void messageRefused(const std::string& words) override;
    void reconnectShown(bool shown) override;
    void syncChanged(const SyncDisplay& display) override;
    void peerArmed() override;
    void startReceived(std::optional<double> localTime, std::optional<double> placing) override;
    void resultReceived(double value, const std::string& unit) override;

    void setActivate();
    void motionDetected(double time, double placing, const std::shared_ptr<const image::BgraImage>& picture);
    void tooLittleChanged();
    std::shared_ptr<const image::BgraImage> finishPicture(const image::Frame& frame);
    void finish(const std::shared_ptr<const image::BgraImage>& picture);
    void flashZone();
    void displaySpeed(double value);
    void saveSnap(double value, const std::shared_ptr<const image::BgraImage>& picture);
    void checkPhotos();
    void changeView(const std::function<void(SpeedRView&)>& change);
    dispatch::MainQueue& main() const;

    Services services_;
    SpeedRObserver* observer_ = nullptr;
    SpeedRView view_;
    SpeedRSettings settings_;
    double startTime_ = 0;   // start device: its trigger; finish device: the start on this clock; 0: none
    double finishTime_ = 0;
    // How far the start and finish may be off: each device's placing, the clocks' bound when the
    // start came.
    double startPlacing_ = 0, finishPlacing_ = 0, startClockBound_ = 0;
    double frameRate_ = 0;
    bool tornDown_ = false;
    bool holdInfo_ = false;     // the info label holds the session's own words
    bool linkWriting_ = false;  // the link's words are being written to it
    std::atomic<bool> armed_{false};
    std::atomic<float> sensitivity_{kDefaultSensitivity};
    std::atomic<bool> fps60_{false};
    std::atomic<bool> snapOnFinish_{false};  // finish device with snapshots on: keep the trigger frame
    std::atomic<bool> startRole_{false};     // the frame queue's view of the role
    // Frame queue only: an armed trigger waiting for its crossing's moment, and its frame's picture.
    bool timing_ = false;
    std::shared_ptr<const image::BgraImage> timedPicture_;

    dispatch::Lifetime lifetime_;
    dispatch::Cancel reArm_, snap_, flashOff_;
    std::shared_ptr<StripTrigger> trigger_;
    std::unique_ptr<TimingLink> link_;
    kit::LiveCamera camera_;  // last: stops (joining the frame queue) first
};

}  // namespace meters
