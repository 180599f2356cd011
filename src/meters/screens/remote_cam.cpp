/*
 * Runs a camera that a peer can trigger over the network. viewDidLoad builds the widgets, hands
 * the link a set of callbacks and asks for camera access; setupAVsession then starts the camera
 * and, once stills are possible, the link. A request from the link goes to captureStillImage,
 * which leaves the decoded still in snapImage_ and reports back, and saveSnap later stamps that
 * still and saves it. snapImage_ is shared between threads and is touched only under snapMutex_,
 * while pictures bound for widgets go through lifetime_ wrappers.
 */
#include "meters/screens/remote_cam.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPixmap>
#include <QVBoxLayout>

#include "kit/album.h"
#include "kit/widgets/camera_gate.h"
#include "kit/widgets/controller_kit.h"
#include "kit/widgets/program_cameras.h"
#include "kit/widgets/preview_view.h"
#include "meters/remote_cam_hint.h"
#include "meters/screens/remote_snap.h"
#include "platform/core/log.h"
#include "platform/dispatch/main_queue.h"
#include "platform/image/codec.h"
#include "platform/image/convert.h"
#include "platform/image/qimage_bridge.h"
#include "platform/net/peer_link_config.h"
#include "platform/net/socket_peer_link.h"
#include "platform/services/photo_library.h"
#include "platform/store/app_paths.h"
#include "platform/store/user_defaults.h"
#include "platform/ui/controls/segmented_control.h"
#include "platform/ui/navigator.h"
#include "platform/ui/scene_registry.h"

namespace meters {
namespace {

constexpr int kStillQuality = 90;

remoteCam::Services programServices() {
    // Static because Services carries a bare pointer to it and a save may still be running after
    // the screen that started it has gone.
    static services::FolderPhotoLibrary photos(store::AppPaths::picturesDir());
    remoteCam::Services s;
    s.discoverCameras = kit::programCameras;
    s.cameraAccess = &kit::programCameraAccess();
    s.defaults = &store::UserDefaults::standard();
    s.photos = &photos;
    s.peers = net::socketPeerLinkFactory(net::PeerLinkConfig::fromPlatform());
    return s;
}

QLabel* label(QWidget* parent, double scale) {
    auto* l = new QLabel(parent);
    QFont f = l->font();
    // Scales the default font: 10 points become 12 at 1.2 and 24 at 2.4.
    f.setPointSizeF(f.pointSizeF() * scale);
    l->setFont(f);
    l->setAlignment(Qt::AlignCenter);
    l->setWordWrap(true);
    return l;
}

}  // namespace

remoteCam::remoteCam() : remoteCam(programServices()) {}

remoteCam::remoteCam(Services services) : services_(std::move(services)) {}

remoteCam::~remoteCam() {
    // Ended first, so that wrapped callbacks still waiting in the main queue no longer reach the
    // widgets of a screen being destroyed.
    lifetime_.end();
    // The link's thread asks for stills and the capture's hands them to the link: the link stops
    // first, then the capture, and the link object goes last.
    if (link_) link_->tearDownMultipeer();
    camera_.reset();
    link_.reset();
}

void remoteCam::viewDidLoad() {
    auto* layout = new QHBoxLayout(this);
    layout->setContentsMargins(12, 12, 12, 12);
    camView_ = new kit::PreviewView(this);
    camView_->setZoneSize(0, 0);
    layout->addWidget(camView_, 3);
    auto* side = new QVBoxLayout();
    layout->addLayout(side, 1);
    connectionLabel_ = label(this, 1.2);
    side->addWidget(connectionLabel_);
    snapView_ = new QLabel(this);
    snapView_->setMinimumSize(240, 135);
    snapView_->setAlignment(Qt::AlignCenter);
    snapView_->setStyleSheet(QStringLiteral("background: #202020;"));
    side->addWidget(snapView_, 1);
    speedLabel_ = label(this, 2.4);
    side->addWidget(speedLabel_);
    auto* sideCaption = label(this, 1.0);
    sideCaption->setText(QStringLiteral("Still at detection for objects from"));
    side->addWidget(sideCaption);
    directionBtn_ = new ui::SegmentedControl({QStringLiteral("Left"), QStringLiteral("Right")}, this);
    directionBtn_->setSelectedSegmentIndex(0);
    // Kept in an atomic beside the control, so the link can ask for the side through
    // directionIndex without touching a widget from its own thread.
    connect(directionBtn_, &ui::SegmentedControl::valueChanged, this, [this](int index) { direction_ = index; });
    side->addWidget(directionBtn_);
    side->addStretch();

    RemoteCamLink::Camera c;
    c.showConnection = [this](const std::string& text) { connectionLabel_->setText(QString::fromStdString(text)); };
    c.showSpeed = [this](const std::string& text) { speedLabel_->setText(QString::fromStdString(text)); };
    c.clearSnapshot = [this] {
        snapView_->clear();
        std::lock_guard lock(snapMutex_);
        // The stored still goes along with the shown one; a saveSnap that comes before the next
        // still finds a null image and saves nothing, instead of stamping the old picture with a
        // new speed.
        snapImage_ = QImage();
    };
    c.directionIndex = [this] { return direction_.load(); };
    c.captureStillImage = [this] { captureStillImage(); };
    c.saveSnap = [this](const std::string& speed, const std::string& date) { saveSnap(speed, date); };
    link_ = std::make_unique<RemoteCamLink>(services_.peers, dispatch::mainQueue(), std::move(c));

    if (services_.cameraAccess != nullptr) {
        // The gate gets setupAVsession as a callback, so link_ has to exist before accessCamera()
        // is called: a successful setup uses it.
        gate_ = kit::makeCameraAccessKit(this, *services_.cameraAccess, [this] { return setupAVsession(); });
        gate_->accessCamera();
    }
}

bool remoteCam::setupAVsession() {
    if (!services_.discoverCameras) return false;
    camera_ = std::make_unique<kit::LiveCamera>();
    auto show = lifetime_.wrap([this](QImage& picture) { camView_->setPicture(std::move(picture)); });
    const bool ok = camera_->setup(
        services_.discoverCameras(),
        [preview = preview_, show](const image::FramePtr& frame) { preview.offer(frame, show); },
        {}, [](const std::string& why) { qlog::line("remote camera: " + why); });
    // A camera without a photo output counts as a failure, and the link is not set up: a peer
    // could connect but would get no still.
    if (!ok || !camera_->photoOutput()) return false;
    link_->setUpPP();
    return true;
}

void remoteCam::viewDidAppear() {
    if (navigator()) navigator()->setNavigationBarHidden(false);
    if (services_.defaults && takeRemoteCamHint(*services_.defaults))
        kit::popAlert(this, QString::fromUtf8(kRemoteCamHintTitle), QString::fromUtf8(kRemoteCamHintText));
}

void remoteCam::captureStillImage() {
    // Each way out of a capture reports to the link, stillTaken or stillFailed, so that a request
    // is not left without an answer.
    if (!camera_ || !camera_->photoOutput()) {
        if (link_) link_->stillFailed();
        return;
    }
    auto shown = lifetime_.wrap([this](QImage& still) {
        snapView_->setPixmap(QPixmap::fromImage(still).scaled(snapView_->size(), Qt::KeepAspectRatio, Qt::SmoothTransformation));
    });
    camera_->photoOutput()->capturePhoto(
        [this, shown](const capture::PhotoOutput::Photo& photo) {
            // The capture's own queue: it is joined before the screen's members go.
            std::string error;
            // An empty photo is not decoded; error then stays empty and the log line below falls
            // back on the capture's own error text.
            auto decoded = photo.jpeg.empty() ? std::nullopt : image::decodeJpeg(photo.jpeg, &error);
            if (!decoded) {
                qlog::line("remote camera: no still: " + (photo.error.empty() ? error : photo.error));
                link_->stillFailed();
                return;
            }
            QImage still = image::toQImage(std::move(*decoded));
            {
                // The still is stored before stillTaken() is reported, so a saveSnap that follows
                // the report finds this picture. The lock covers just the assignment; QImage
                // shares its pixels, so the copy is cheap.
                std::lock_guard lock(snapMutex_);
                snapImage_ = still;
            }
            // Widgets belong to the main thread, so the picture is posted there, and the wrapper
            // drops it if the screen has ended by then.
            dispatch::mainQueue().post([shown, still]() mutable { shown(still); });
            link_->stillTaken();
        },
        kStillQuality);
}

void remoteCam::saveSnap(const std::string& speedText, const std::string& dateString) {
    QImage still;
    {
        std::lock_guard lock(snapMutex_);
        // Copied out under the lock, so the slow stamping and compression run without holding up a
        // capture that wants to store the next still.
        still = snapImage_;
    }
    if (still.isNull()) {
        qlog::line("remote camera: no still to stamp");
        return;
    }
    if (!services_.photos) return;
    const QImage stamped =
        imprintRemoteSnap(still, QString::fromStdString(speedText), QString::fromStdString(dateString));
    std::string error;
    auto jpeg = kit::snapshotJpeg(stamped, speedText, &error);
    if (!jpeg) {
        qlog::line("remote camera: the still could not be compressed: " + error);
        return;
    }
    // The save holds the library pointer and its own JPEG bytes, not the screen, so it can finish
    // after the screen has closed. The library must outlive it.
    services::PhotoLibrary* photos = services_.photos;
    auto save = [photos, jpeg = std::move(*jpeg)]() mutable {
        photos->saveJpeg(kit::kAlbumTitle, std::move(jpeg), [](services::SavedPhoto saved) {
            if (!saved.ok) qlog::line("remote camera: the still was not saved: " + saved.error);
        });
    };
    if (photos->albumExists(kit::kAlbumTitle)) {
        save();
    } else {
        // The album is made first and the save runs from its completion. The result is not looked
        // at: the save is tried either way, and its own failure is logged.
        photos->createAlbum(kit::kAlbumTitle, [save](bool) mutable { save(); });
    }
}

void remoteCam::gotoMenu() {
    if (camera_) camera_->stop();
    if (link_) link_->tearDownMultipeer();
    popSelf();
}

void registerRemoteCam(ui::SceneRegistry& registry) { registry.registerScene<remoteCam>("remoteCam"); }

}  // namespace meters
