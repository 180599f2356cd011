#pragma once
// The remote still camera: the live picture, the link to the Duroz I device, the last still and
// speed, and the entry side for which the still is taken at the moment of detection. Stills are
// stamped with the speed and date and saved to the photo album.
#include <QImage>
#include <atomic>
#include <functional>
#include <memory>
#include <mutex>

#include "kit/widgets/preview_feed.h"
#include "kit/camera_access_kit.h"
#include "kit/live_camera.h"
#include "meters/remote_cam_link.h"
#include "platform/dispatch/cancel.h"
#include "platform/net/peer_link.h"
#include "platform/ui/screen.h"

class QLabel;

namespace services {
class PhotoLibrary;
}
namespace store {
class UserDefaults;
}
namespace ui {
class SceneRegistry;
class SegmentedControl;
}  // namespace ui
namespace kit {
class PreviewView;
}

namespace live {
}

namespace meters {

class remoteCam final : public ui::Screen {
    Q_OBJECT
public:
    struct Services {
        std::function<capture::DiscoveredCameras()> discoverCameras;
        capture::CameraAccess* cameraAccess = nullptr;  // none: no camera is used
        store::UserDefaults* defaults = nullptr;
        services::PhotoLibrary* photos = nullptr;
        net::PeerLinkFactory peers;
    };

    remoteCam();  // the program's cameras, records, album and network
    explicit remoteCam(Services services);
    ~remoteCam() override;

    kit::PreviewView* camView() const { return camView_; }
    QLabel* speedLabel() const { return speedLabel_; }
    QLabel* connectionLabel() const { return connectionLabel_; }
    QLabel* snapView() const { return snapView_; }
    ui::SegmentedControl* directionBtn() const { return directionBtn_; }
    RemoteCamLink* link() const { return link_.get(); }

    void backAction() override { gotoMenu(); }

protected:
    void viewDidLoad() override;
    void viewDidAppear() override;

private:
    bool setupAVsession();
    void captureStillImage();                                           // any thread
    void saveSnap(const std::string& speedText, const std::string& dateString);  // any thread
    void gotoMenu();

    Services services_;
    kit::PreviewView* camView_ = nullptr;
    QLabel* snapView_ = nullptr;
    QLabel* speedLabel_ = nullptr;
    QLabel* connectionLabel_ = nullptr;
    ui::SegmentedControl* directionBtn_ = nullptr;
    std::atomic<int> direction_{0};

    std::mutex snapMutex_;
    QImage snapImage_;
    kit::PreviewFeed preview_;
    std::unique_ptr<kit::LiveCamera> camera_;
    std::unique_ptr<RemoteCamLink> link_;
    std::unique_ptr<kit::cameraAccessKit> gate_;
    dispatch::Lifetime lifetime_;
};

void registerRemoteCam(ui::SceneRegistry& registry);

}  // namespace meters
