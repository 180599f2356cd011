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
#include <atomic>
#include <functional>
#include <mutex>
#include <string>

#include "meters/peer_link_end.h"
#include "meters/remote_cam_messages.h"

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

    bool backImg() const { return backImg_.load(); }
    std::string dateString() const;
    std::string speedText() const;

private:
    void onFound(uint64_t generation, const net::PeerId& peer);
    void onState(uint64_t generation, net::PeerState state);
    void onLost(uint64_t generation);
    void takeStill();
    void save();

    Camera camera_;
    double inviteTimeout_;

    // Picture state.
    std::atomic<bool> backImg_{false};
    std::atomic<bool> haveStill_{false};
    std::atomic<bool> stillPending_{false};
    std::atomic<bool> savedForDetection_{false};  // a still was saved since the last "shoot" or "reset"
    std::atomic<bool> speedShowPending_{false};
    mutable std::mutex textMutex_;
    std::string dateString_, speedText_;
};

}  // namespace meters
