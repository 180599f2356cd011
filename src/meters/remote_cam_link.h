#pragma once
// The remote still camera's end of the link, and its picture state: it browses for the meter
// (a peer named exactly "SpeedM"), asks to join its session, and follows the meter's messages:
//   "reset"                  clear the still, the speed and the date; stills are taken at once again
//   "shoot#<fromRight>"      the side matches the direction control: take the still now; else
//                            take it when the speed arrives
//   "speed#<text>[#<date>]"  show the speed (and keep the date); then stamp and save the still
//                            taken at the detection, or take one now and save it on arrival;
//                            one still is saved per detection, later speeds only change the label
// Everything else is ignored. Screen changes go to the main queue; stills are asked for on the
// link's thread, as the capture layer takes them on its own.
//
// Whatever the meter sends, one still is taken at a time and at most kStillsPerSecond on average
// (a detection asked for past that gets no still), each still is saved once at most, and the
// screen has one change waiting on the main queue at a time, showing the newest state.
#include <functional>
#include <mutex>
#include <string>

#include "meters/peer_link_end.h"
#include "meters/remote_cam_messages.h"
#include "platform/core/rate_budget.h"

namespace meters {

class RemoteCamLink final : public PeerLinkEnd {
public:
    struct Camera {
        std::function<void(const std::string&)> showConnection;  // main queue
        std::function<void(const std::string&)> showSpeed;       // main queue; "" clears
        std::function<void()> clearSnapshot;                     // main queue
        std::function<int()> directionIndex;                     // any thread
        std::function<void()> captureStillImage;                 // the still comes back through stillTaken()
        // Stamps the last still with the speed and date texts and saves it to the album.
        std::function<void(const std::string& speedText, const std::string& dateString)> saveSnap;
    };

    static constexpr double kStillsPerSecond = 1;
    static constexpr double kStillBurst = 2;

    RemoteCamLink(net::PeerLinkFactory factory, dispatch::MainQueue& main, Camera camera, double inviteTimeout = 10.0);
    ~RemoteCamLink();

    void setUpPP();            // start browsing
    void tearDownMultipeer();  // end the link (any thread)

    // One message from the meter (the link's thread).
    void handleMessage(const std::string& text);
    // The capture finished with a still (the capture's thread): saved now when it was taken for
    // a speed that has already arrived.
    void stillTaken();
    // The capture gave no still; the previous one stays.
    void stillFailed();

    bool backImg() const;
    std::string dateString() const;
    std::string speedText() const;

private:
    // What to do once the picture state's lock is let go.
    struct Actions {
        bool capture = false;
        bool save = false;  // with these texts
        std::string speed, date;
        bool showScreen = false;
    };

    void onFound(uint64_t generation, const net::PeerId& peer);
    void onState(uint64_t generation, net::PeerState state);
    void onLost(uint64_t generation);
    // With stateMutex_ held: a still is asked for when none is on its way and the budget allows.
    bool startCaptureLocked();
    // With stateMutex_ held: the still is saved (once) for this detection.
    bool saveLocked();
    // With stateMutex_ held: the screen is brought up to date by one change on the main queue.
    bool showLocked();
    void act(const Actions& actions);
    void showScreen();

    Camera camera_;
    double inviteTimeout_;

    // Picture state, under stateMutex_.
    mutable std::mutex stateMutex_;
    bool backImg_ = false;             // the still is saved as it arrives (taken for the speed)
    bool haveStill_ = false;           // a still since the last "reset", not saved yet
    bool capturing_ = false;           // a still is on its way
    bool savedForDetection_ = false;   // a still was saved since the last "shoot" or "reset"
    bool speedForDetection_ = false;   // a speed came since the last "shoot" or "reset"
    bool clearPending_ = false;        // the screen is to clear the still and the speed
    bool speedPending_ = false;        // the screen is to show speedText_
    bool screenChangeQueued_ = false;  // one change waits on the main queue
    core::RateBudget stills_{kStillsPerSecond, kStillBurst};
    std::string dateString_, speedText_;
};

}  // namespace meters
