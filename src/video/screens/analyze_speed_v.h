#pragma once
// The analysis of a recorded or saved movie: a frame slider and one-frame steps (also the arrow
// keys), the red tracking rectangle, the in and out points of the chosen tracking mode, the
// tracker run on its own queue, the speed and the track, SAVE into the saved-video folder and the
// way to the results.
#include <QPointer>
#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <string>

#include "platform/dispatch/cancel.h"
#include "platform/ui/screen.h"
#include "video/analyze_points.h"
#include "video/movie_handover.h"
#include "video/tracking_run.h"
#include "video/video_calc.h"

class QLabel;
class QPushButton;
class QSlider;

namespace dispatch {
class SerialQueue;
}
namespace media {
class FramePlayer;
}
namespace store {
class UserDefaults;
}
namespace kit {
class controllerKit;
}

namespace video {

class MovieView;

class analyzeSpeedV final : public ui::Screen, private readMDelegate, private TrackDelegate {
    Q_OBJECT
public:
    using Handover = MovieHandover;

    // What the screen works with. The default constructor takes the program's records, temporary
    // and documents folders and the CSRT object tracker.
    struct Services {
        store::UserDefaults* defaults = nullptr;
        std::optional<std::filesystem::path> temporaryDir;  // "midimg.jpg"; none: not written
        std::filesystem::path documents;                    // the saved-video folder is inside
        TrackingRun::TrackerFactory makeTracker;
    };

    // What one measurement showed, for whoever watches the screen (the replay tool).
    struct Result {
        bool accepted = false;
        float speed = 0;  // in the unit
        std::string speedUnit;
        float distCorr = 0;
        store::Dictionary resultDict;  // empty in the points mode
        std::vector<std::string> alerts;
    };

    analyzeSpeedV();
    explicit analyzeSpeedV(Services services);
    ~analyzeSpeedV() override;

    void setHandover(const Handover& h) { videourl_ = h.videourl; }

    // Actions.
    void scrollaFilm(int value);  // the slider
    void steppaVideo(int frames); // the stepper: one frame forward (1) or back (-1)
    void setPoint();              // SET IN POINT / START TRACKING / SET OUT POINT
    void resetPoints();           // RESET, or STOP while the object tracker runs
    void saveVideo();             // SAVE
    void newVideo();              // back
    void showResults();           // RESULTS: "showResultsV"
    void showSetup();             // SET UP
    void backAction() override { newVideo(); }

    // The movie shows the frame that covers `t`, as the slider does.
    bool seekTo(double t);
    // Puts the rectangle there (frame pixels, within its limits), as dragging it does.
    void dragTrackRect(const FrameRect& r);

    // Outlets.
    QPointer<MovieView> videoView;
    QPointer<QSlider> videoSlider;
    QPointer<QPushButton> stepBackBtn, stepForwardBtn;
    QPointer<QPushButton> processBtn, resetBtn, resultBtn, saveVideoBtn, setupBtn, newVideoBtn;
    QPointer<QLabel> speedLabel, speedUnitLabel;
    QPointer<QWidget> trackStack, resultStack;

    // State, for the replay and checks.
    bool isLoaded() const { return player_ != nullptr; }
    int trackMode() const { return applied_.trackMode; }
    double baseFPS() const { return baseFPS_; }
    int stepTime() const { return stepTime_; }
    double currentTime() const;
    const AnalysisPoints& points() const { return points_; }
    bool pointset() const { return pointset_; }
    bool isTracking() const { return run_ && run_->running(); }
    bool isSaved() const { return saved_; }
    bool isSaving() const { return saving_; }
    const BlobArray& blobArray() const { return blobArray_; }
    const TimeArray& timeArray() const { return timeArray_; }
    const store::Dictionary& resultDict() const { return resultDict_; }
    const std::filesystem::path& videourl() const { return videourl_; }

    void setResultObserver(std::function<void(const Result&)> observer) { observer_ = std::move(observer); }

protected:
    void viewDidLoad() override;
    void viewWillAppear() override;
    void viewDidDisappear() override;
    void keyPressEvent(QKeyEvent* event) override;

private:
    // readMDelegate, TrackDelegate
    void startCalc(TrackResult run) override;
    void drawTrack(int frames, BlobArray entries) override;

    void buildView();
    bool openMovie(std::string& why);
    void leaveWith(const std::string& why);
    void fromSetUp(SetupReaction reaction, const AppliedSetup& stored);
    void visionTracker();
    void orginalTracker();
    void startObjectRun();
    void startBlobRun();
    void pointsResult();
    void showFrame();
    void frameChanged();
    void updateFrame(double t);
    void placeRectOn(const blobDict& entry);
    void showSpeed(float speed, const std::string& unit);
    void setSaveButton();
    void report(Result result);

    Services services_;
    std::filesystem::path videourl_;
    std::unique_ptr<media::FramePlayer> player_;
    std::unique_ptr<kit::controllerKit> kit_;
    std::unique_ptr<TrackingRun> run_;
    std::unique_ptr<dispatch::SerialQueue> saveQueue_;
    CalcSettings settings_;
    AppliedSetup applied_;
    AnalysisPoints points_;
    bool objectRunMade_ = false;
    bool fromR_ = false;  // the last blob-tracker run's direction
    bool pointset_ = false;
    bool saved_ = false;
    bool saving_ = false;
    double baseFPS_ = 0;
    int stepTime_ = 0;
    BlobArray blobArray_;
    TimeArray timeArray_;
    store::Dictionary resultDict_;
    std::function<void(const Result&)> observer_;
    dispatch::Lifetime lifetime_;
};

}  // namespace video
