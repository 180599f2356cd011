#include "video/screens/analyze_speed_v.h"

#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QPushButton>
#include <QSignalBlocker>
#include <QSlider>
#include <QVBoxLayout>
#include <algorithm>
#include <cmath>

#include "kit/number_texts.h"
#include "kit/widgets/controller_kit.h"
#include "kit/widgets/program_services.h"
#include "kit/dist_dict.h"
#include "platform/dispatch/main_queue.h"
#include "platform/dispatch/serial_queue.h"
#include "platform/image/qimage_bridge.h"
#include "platform/media/frame_player.h"
#include "platform/store/app_paths.h"
#include "platform/store/user_defaults.h"
#include "platform/ui/navigator.h"
#include "video/results_handover.h"
#include "video/saved_videos.h"
#include "video/screens/movie_view.h"

namespace video {

namespace {

constexpr const char* kSetInPoint = "SET IN POINT";
constexpr const char* kSetOutPoint = "SET OUT POINT";
constexpr const char* kStartTracking = "START TRACKING";
constexpr const char* kNotValid = "Not a valid in point";
constexpr const char* kNotValidOut =
    "Scroll the video to the frame where the object first has entered the screen. Drag the rectangle to the middle "
    "of the object (roughly)";
constexpr const char* kNotValidIn =
    "Scroll the video to the frame where the object first has entered the screen. Drag the cross hair to the middle "
    "of the object (roughly)";

analyzeSpeedV::Services programServices() {
    analyzeSpeedV::Services s;
    s.defaults = &kit::programDefaults();
    s.temporaryDir = store::AppPaths::temporaryDir();
    s.documents = store::AppPaths::documentsDir();
    s.makeTracker = vision::makeObjectTracker;
    return s;
}

QString q(const std::string& s) { return QString::fromStdString(s); }

}  // namespace

analyzeSpeedV::analyzeSpeedV() : analyzeSpeedV(programServices()) {}

analyzeSpeedV::analyzeSpeedV(Services services)
    : services_(std::move(services)),
      kit_(std::make_unique<kit::controllerKit>(this)),
      run_(std::make_unique<TrackingRun>(dispatch::mainQueue())) {
    if (services_.defaults == nullptr) services_.defaults = &kit::programDefaults();
    if (!services_.makeTracker) services_.makeTracker = vision::makeObjectTracker;
    setWindowTitle(QStringLiteral("Analyse"));
    setFocusPolicy(Qt::StrongFocus);
    buildView();
}

analyzeSpeedV::~analyzeSpeedV() {
    lifetime_.end();
    run_.reset();        // cancels and waits for a run
    saveQueue_.reset();  // lets a copy under way finish
}

void analyzeSpeedV::buildView() {
    setStyleSheet(QStringLiteral(
        "video--analyzeSpeedV { background-color: black; }"
        "QPushButton { color: white; background-color: rgb(36, 107, 154); border: none; border-radius: 6px;"
        " padding: 8px 16px; font-size: 16px; font-weight: bold; }"
        "QPushButton:disabled { color: rgb(190, 190, 190); background-color: rgb(70, 90, 105); }"
        "QLabel { color: white; }"));
    setAttribute(Qt::WA_StyledBackground);
    auto* root = new QVBoxLayout(this);
    root->setContentsMargins(12, 12, 12, 12);
    root->setSpacing(8);
    videoView = new MovieView(this);
    videoView->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Expanding);
    connect(videoView, &MovieView::dragged, this, [this] { pointset_ = true; });
    root->addWidget(videoView, 1);

    auto button = [this](const char* title, auto action) {
        auto* b = new QPushButton(QString::fromUtf8(title), this);
        b->setFocusPolicy(Qt::NoFocus);
        connect(b, &QPushButton::clicked, this, action);
        return b;
    };
    auto* frames = new QHBoxLayout;
    videoSlider = new QSlider(Qt::Horizontal, this);
    videoSlider->setFocusPolicy(Qt::NoFocus);
    connect(videoSlider, &QSlider::valueChanged, this, &analyzeSpeedV::scrollaFilm);
    stepBackBtn = button("\u25C0", [this] { steppaVideo(-1); });
    stepForwardBtn = button("\u25B6", [this] { steppaVideo(1); });
    stepBackBtn->setToolTip(QStringLiteral("One frame back (Left arrow)"));
    stepForwardBtn->setToolTip(QStringLiteral("One frame forward (Right arrow)"));
    frames->addWidget(videoSlider, 1);
    frames->addWidget(stepBackBtn);
    frames->addWidget(stepForwardBtn);
    root->addLayout(frames);

    // Back and the settings on the left, the point and result buttons in the middle, the speed on
    // the right.
    auto* bottom = new QHBoxLayout;
    auto* left = new QHBoxLayout;
    auto* right = new QHBoxLayout;
    newVideoBtn = button("Back", [this] { newVideo(); });
    setupBtn = button("SET UP", [this] { showSetup(); });
    left->addWidget(newVideoBtn);
    left->addWidget(setupBtn);
    left->addStretch();
    bottom->addLayout(left, 1);

    trackStack = new QWidget(this);
    auto* track = new QHBoxLayout(trackStack);
    track->setContentsMargins(0, 0, 0, 0);
    processBtn = button(kSetInPoint, [this] { setPoint(); });
    processBtn->setMinimumWidth(220);
    track->addWidget(processBtn);
    bottom->addWidget(trackStack);

    resultStack = new QWidget(this);
    auto* result = new QHBoxLayout(resultStack);
    result->setContentsMargins(0, 0, 0, 0);
    resetBtn = button("RESET", [this] { resetPoints(); });
    resultBtn = button("RESULTS", [this] { showResults(); });
    saveVideoBtn = button("SAVE", [this] { saveVideo(); });
    result->addWidget(resetBtn);
    result->addWidget(resultBtn);
    result->addWidget(saveVideoBtn);
    bottom->addWidget(resultStack);

    speedLabel = new QLabel(this);
    speedLabel->setTextFormat(Qt::RichText);
    speedLabel->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    speedUnitLabel = new QLabel(this);
    speedUnitLabel->setStyleSheet(QStringLiteral("font-size: 20px;"));
    right->addStretch();
    right->addWidget(speedLabel);
    right->addWidget(speedUnitLabel);
    bottom->addLayout(right, 1);
    root->addLayout(bottom);
    setMainAction(processBtn);
}

// ---------------------------------------------------------------------------------------------
// Life cycle

void analyzeSpeedV::viewDidLoad() {
    store::UserDefaults& defaults = *services_.defaults;
    if (!defaults.object(kSetSpeedVKey)) defaults.set(kSetSpeedVKey, store::Value(setSpeedVDefault()));
    if (!defaults.object(kit::kDistDictKey))
        defaults.set(kit::kDistDictKey, store::Value(store::Dictionary{{"distance", store::Value(0)},
                                                                        {"distanceR", store::Value(0)},
                                                                        {"unit", store::Value(1)}}));
    const SetSpeedV set = readSetSpeedV(defaults.object(kSetSpeedVKey));
    settings_ = calcSettingsFrom(defaults);
    applied_ = {set.trackingMode, set.confidence, settings_.distance};

    speedLabel->hide();
    speedUnitLabel->hide();
    resultStack->hide();
    resultBtn->hide();
    trackStack->show();
    saved_ = isSavedVideo(videourl_, services_.documents);
    setSaveButton();

    std::string why;
    if (!openMovie(why)) {
        leaveWith(why);
        return;
    }
    videoView->setTrackRect(startTrackRect());
    videoView->setTrackRectShown(true);
    videoView->setGesturesEnabled(true);
}

bool analyzeSpeedV::openMovie(std::string& why) {
    auto player = media::FramePlayer::open(videourl_.string(), &why);
    if (!player) return false;
    const auto frames = frameCountFor(player->frameRate(), player->duration(), &why);
    if (!frames) return false;
    player_ = std::move(player);
    baseFPS_ = player_->frameRate();
    {
        const QSignalBlocker quiet(videoSlider);
        videoSlider->setRange(0, *frames);
        videoSlider->setValue(*frames / 2);
    }
    stepTime_ = *frames / 2;
    player_->seek(player_->duration() / 2);
    showFrame();
    return true;
}

void analyzeSpeedV::leaveWith(const std::string& why) {
    QString text = q(why);
    if (!text.isEmpty()) text[0] = text[0].toUpper();
    // Over the window, as this screen is on its way out.
    kit::popAlert(nullptr, QStringLiteral("The video cannot be analysed"),
                  q(videourl_.filename().string()) + QStringLiteral(": ") + text);
    popSelf();
}

void analyzeSpeedV::viewWillAppear() {
    if (navigator() != nullptr) {
        navigator()->setNavigationBarColours(QColor(36, 107, 154), Qt::white);
        navigator()->setNavigationBarHidden(true);
    }
    resultBtn->setEnabled(navigator() != nullptr && navigator()->registry().isRegistered("resultsV"));
    if (!player_) return;
    const SetSpeedV set = readSetSpeedV(services_.defaults->object(kSetSpeedVKey));
    const CalcSettings fresh = calcSettingsFrom(*services_.defaults);
    const AppliedSetup stored{set.trackingMode, set.confidence, fresh.distance};
    const SetupReaction reaction = setupReaction(applied_, stored, objectRunMade_);
    settings_ = fresh;
    fromSetUp(reaction, stored);
}

void analyzeSpeedV::viewDidDisappear() {
    if (navigator() == nullptr) return;
    const auto stack = navigator()->screens();
    if (std::find(stack.begin(), stack.end(), this) == stack.end()) run_->cancel();  // left: the run stops
}

void analyzeSpeedV::newVideo() {
    run_->cancel();
    popSelf();
}

void analyzeSpeedV::showSetup() { showScene("setupSpeedV"); }

void analyzeSpeedV::showResults() {
    if (navigator() == nullptr || !navigator()->registry().isRegistered("resultsV")) return;
    performTransition("showResultsV", ResultsVHandover{timeArray_, blobArray_, resultDict_});
}


void analyzeSpeedV::fromSetUp(SetupReaction reaction, const AppliedSetup& stored) {
    applied_ = stored;
    switch (reaction) {
        case SetupReaction::none:
            break;
        case SetupReaction::recompute:
            if (applied_.trackMode == 2 && points_.hasOut) {
                pointsResult();
            } else if (!blobArray_.empty()) {
                const CalcOutcome calc = calcResult(
                    blobArray_, applied_.trackMode == 1 ? std::optional<bool>(fromR_) : std::nullopt, settings_);
                if (calc.noDistance) kit_->displayAlert(false, kNoDistanceHead, kNoDistanceMessage);
                if (calc.accepted()) {
                    resultDict_ = calc.resultDict;
                    showSpeed(calc.speed, calc.speedUnit);
                }
            }
            break;
        case SetupReaction::rerunTracker:
            seekTo(points_.inTime);
            startObjectRun();
            break;
        case SetupReaction::resetPoints:
            resetPoints();
            break;
    }
}

// ---------------------------------------------------------------------------------------------
// Frames

double analyzeSpeedV::currentTime() const { return player_ ? player_->currentTime() : 0; }

void analyzeSpeedV::showFrame() {
    if (!player_) return;
    image::BgraImage copy = player_->image();
    videoView->setPicture(image::toQImage(std::move(copy)));
}

bool analyzeSpeedV::seekTo(double t) {
    if (!player_) return false;
    const bool shown = player_->seek(t);
    stepTime_ = static_cast<int>(player_->currentTime() * baseFPS_);
    const QSignalBlocker quiet(videoSlider);
    videoSlider->setValue(stepTime_);
    showFrame();
    return shown;
}

void analyzeSpeedV::dragTrackRect(const FrameRect& r) {
    if (!videoView->gesturesEnabled() || !videoView->isTrackRectShown()) return;
    const FrameRect now = videoView->trackRect();
    videoView->setTrackRect({now.x, now.y, r.w, r.h});
    const FrameRect sized = videoView->trackRect();
    videoView->dragBy(r.centreX() - sized.centreX(), r.centreY() - sized.centreY());
}

void analyzeSpeedV::scrollaFilm(int value) {
    if (!player_) return;
    stepTime_ = value;
    player_->seek(value / baseFPS_);
    frameChanged();
}

void analyzeSpeedV::steppaVideo(int frames) {
    if (!player_ || frames == 0 || !player_->canStep(frames)) return;
    player_->step(frames);
    stepTime_ = std::clamp(stepTime_ + frames, 0, videoSlider->maximum());
    const QSignalBlocker quiet(videoSlider);
    videoSlider->setValue(stepTime_);
    frameChanged();
}

void analyzeSpeedV::frameChanged() {
    showFrame();
    if (blobArray_.size() >= 6) updateFrame(player_->currentTime());
}

void analyzeSpeedV::updateFrame(double t) {
    size_t i = 0;
    while (i < timeArray_.size() && std::abs(timeArray_[i] - t) >= 0.002) ++i;
    if (i > 0 && i < timeArray_.size() && i < blobArray_.size()) {
        placeRectOn(blobArray_[i]);
        videoView->setTrackRectShown(true);
    } else {
        videoView->setTrackRectShown(false);
    }
}

void analyzeSpeedV::placeRectOn(const blobDict& entry) {
    const EntryValues e = entryValues(entry);
    videoView->setTrackRect({e.xm - e.posX / 2, e.ym - e.posY / 2, e.posX, e.posY});
}

void analyzeSpeedV::keyPressEvent(QKeyEvent* event) {
    if (event->key() == Qt::Key_Left || event->key() == Qt::Key_Right) {
        steppaVideo(event->key() == Qt::Key_Right ? 1 : -1);
        return;
    }
    ui::Screen::keyPressEvent(event);
}

// ---------------------------------------------------------------------------------------------
// Points

void analyzeSpeedV::setPoint() {
    // One run at a time: new points wait until the last run has ended.
    if (!player_ || isTracking()) return;
    if (applied_.trackMode == 0)
        visionTracker();
    else
        orginalTracker();
}

void analyzeSpeedV::visionTracker() {
    const double t = player_->currentTime();
    if (!points_.hasIn) {
        videoView->setGesturesEnabled(false);
        processBtn->setText(QString::fromUtf8(kStartTracking));
        markObjectIn(points_, videoView->trackRect(), t);
        return;
    }
    if (markObjectStart(points_, t)) seekTo(points_.inTime);
    trackStack->hide();
    resultStack->show();
    startObjectRun();
}

void analyzeSpeedV::startObjectRun() {
    TrackRunInput in;
    in.movie = videourl_.string();
    in.bBox = points_.bBox;
    in.inTime = points_.inTime;
    in.outTime = points_.hasOut ? points_.outTime : 0;
    in.threshold = trackerThreshold(services_.defaults->object(kSetSpeedVKey));
    blobArray_.clear();
    timeArray_.clear();
    videoView->clearTrack();
    const MidFrameStore mid{services_.defaults, services_.temporaryDir.value_or(std::filesystem::path())};
    if (run_->startTracker(in, services_.makeTracker, services_.temporaryDir ? mid : MidFrameStore{}, *this)) {
        objectRunMade_ = true;
        resetBtn->setText(QStringLiteral("STOP"));
    }
}

void analyzeSpeedV::orginalTracker() {
    const FrameRect rect = videoView->trackRect();
    if (points_.hasIn) {
        if (points_.hasOut) return;
        if (!markBlobOut(points_, rect, player_->currentTime(), baseFPS_, pointset_)) {
            kit_->showAlert(QString::fromUtf8(kNotValid), QString::fromUtf8(kNotValidOut));
            return;
        }
        trackStack->hide();
        videoView->setTrackRectShown(false);
        resultStack->show();
        resetBtn->setText(QStringLiteral("RESET"));
        pointset_ = false;
        setSaveButton();
        if (applied_.trackMode == 1)
            startBlobRun();
        else
            pointsResult();
        return;
    }
    if (!pointset_) {
        kit_->showAlert(QString::fromUtf8(kNotValid), QString::fromUtf8(kNotValidIn));
        return;
    }
    // The blob tracker compares with the frame before the marked one.
    const int i = player_->currentIndex();
    markBlobIn(points_, rect, player_->frameTimes()[size_t(std::max(i - 1, 0))]);
    processBtn->setText(QString::fromUtf8(kSetOutPoint));
    pointset_ = false;
}

void analyzeSpeedV::startBlobRun() {
    BlobRunInput in;
    in.movie = videourl_.string();
    in.inTime = points_.inTime;
    in.outTime = points_.outTime;
    in.startX = points_.startX;
    in.startY = points_.startY;
    in.stopX = points_.stopX;
    in.stopY = points_.stopY;
    in.startW = points_.startW;
    const MidFrameStore mid{services_.defaults, services_.temporaryDir.value_or(std::filesystem::path())};
    run_->startBlob(in, services_.temporaryDir ? mid : MidFrameStore{}, *this);
}

void analyzeSpeedV::pointsResult() {
    const SimpleOutcome o = simpleCalc({points_.startX, points_.startY, points_.stopX, points_.stopY,
                                        points_.inTime, points_.outTime},
                                       settings_);
    Result result;
    if (o.noDistance) {
        kit_->showAlert(kNoDistanceHead, QString::fromUtf8(kNoDistanceMessageSimple));
        result.alerts.push_back(kNoDistanceHead);
    }
    result.accepted = o.accepted();
    result.distCorr = o.distCorr;
    result.speedUnit = o.speedUnit;
    if (o.accepted()) {
        result.speed = o.speed;
        showSpeed(o.speed, o.speedUnit);
        services_.defaults->set(kMidPosKey, store::Value(o.midPos));
    }
    report(std::move(result));
}

void analyzeSpeedV::resetPoints() {
    if (applied_.trackMode == 0 && isTracking()) {
        run_->cancel();  // STOP: the run ends with what it has
        return;
    }
    trackStack->show();
    resultStack->hide();
    resultBtn->hide();
    videoView->setTrackRect(startTrackRect());
    videoView->setTrackRectShown(true);
    videoView->setGesturesEnabled(true);
    speedLabel->setText(q(kit::deciMal(0, 1)));
    const double in = points_.inTime;
    const bool hadIn = points_.hasIn;
    points_ = {};
    objectRunMade_ = false;
    if (hadIn) seekTo(in);
    blobArray_.clear();
    timeArray_.clear();
    pointset_ = false;
    processBtn->setText(QString::fromUtf8(kSetInPoint));
    videoView->clearTrack();
}

// ---------------------------------------------------------------------------------------------
// The end of a run

void analyzeSpeedV::drawTrack(int frames, BlobArray entries) {
    blobArray_ = std::move(entries);
    if (blobArray_.empty() || !player_) return;
    player_->step(frames);
    videoView->setTrack(drawBall(blobArray_, false));
    placeRectOn(blobArray_.back());
    videoView->setTrackRectShown(true);
    showFrame();
}

void analyzeSpeedV::startCalc(TrackResult run) {
    blobArray_ = run.blobArray;
    timeArray_ = run.timeArray;
    if (applied_.trackMode == 1) fromR_ = run.fromR;
    resetBtn->setText(QStringLiteral("RESET"));
    settings_ = calcSettingsFrom(*services_.defaults);
    const StartCalcOutcome o = video::startCalc(run, applied_.trackMode, settings_);
    Result result;
    for (const Alert& a : o.alerts) {
        kit_->displayAlert(a.translatable, q(a.head), q(a.message));
        result.alerts.push_back(a.head);
    }
    result.accepted = o.calc.accepted();
    result.distCorr = o.calc.distCorr;
    result.speedUnit = o.calc.speedUnit;
    if (!o.calc.speedUnit.empty()) speedUnitLabel->setText(q(o.calc.speedUnit));
    if (o.calc.accepted()) {
        resultDict_ = o.calc.resultDict;
        result.speed = o.calc.speed;
        result.resultDict = resultDict_;
        showSpeed(o.calc.speed, o.calc.speedUnit);
    }
    if (o.showResult && player_) {
        resultBtn->show();
        player_->step(o.drawing.playerStep);
        videoView->setTrack(o.drawing);
        frameChanged();
    }
    report(std::move(result));
}

void analyzeSpeedV::showSpeed(float speed, const std::string& unit) {
    const SpeedText s = formatSpeed(speed);
    const QString text = q(s.text);
    const qsizetype head = text.size() - s.smallTail;
    speedLabel->setText(QStringLiteral("<span style=\"font-size: 44px; font-weight: bold;\">%1</span>"
                                       "<span style=\"font-size: 35px; font-weight: bold;\">%2</span>")
                            .arg(text.left(head).toHtmlEscaped(), text.mid(head).toHtmlEscaped()));
    speedUnitLabel->setText(q(unit));
    speedLabel->show();
    speedUnitLabel->show();
}

void analyzeSpeedV::report(Result result) {
    if (observer_) observer_(result);
}

// ---------------------------------------------------------------------------------------------
// Saving

void analyzeSpeedV::setSaveButton() {
    saveVideoBtn->setEnabled(!saved_ && !saving_);
    saveVideoBtn->setText(saved_ ? QStringLiteral("SAVED") : QStringLiteral("SAVE"));
}

void analyzeSpeedV::saveVideo() {
    if (saved_ || saving_) return;
    saving_ = true;
    setSaveButton();
    if (!saveQueue_) saveQueue_ = std::make_unique<dispatch::SerialQueue>("Video Saving Queue");
    auto done = lifetime_.wrap([this](bool ok, const std::string& error) {
        saving_ = false;
        if (ok) saved_ = true;
        setSaveButton();
        if (!ok) kit_->showAlert(QStringLiteral("Video failed to save"), q(error));
    });
    saveQueue_->async([source = videourl_, documents = services_.documents, done]() mutable {
        std::string error;
        const bool ok = importMovie(source, documents, &error).has_value();
        dispatch::mainQueue().post([done, ok, error]() mutable { done(ok, error); });
    });
}

}  // namespace video
