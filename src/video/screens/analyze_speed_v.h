#pragma once
// The analysis screen of a recorded or saved movie: a frame slider and one-frame steps (also the
// arrow keys), the red tracking rectangle, the point button, the speed and the track, SAVE and the
// way to the results. What it measures and decides is its session's (video/video_analysis.h).
#include <QPointer>
#include <filesystem>
#include <functional>
#include <memory>
#include <string>

#include "platform/ui/screen.h"
#include "video/movie_handover.h"
#include "video/video_analysis.h"

class QLabel;
class QPushButton;
class QSlider;

namespace kit {
class controllerKit;
}

namespace video {

class MovieView;

// The screen shows its analysis session's state and forwards the user's input to it.
class analyzeSpeedV final : public ui::Screen, private VideoAnalysisObserver {
    Q_OBJECT
public:
    using Handover = MovieHandover;
    // What the screen works with. The default constructor takes the program's records, temporary
    // and documents folders and the object tracker (vision::makeObjectTracker).
    using Services = VideoAnalysis::Services;
    // What one measurement showed, for whoever watches the screen.
    using Result = AnalysisResult;

    analyzeSpeedV();
    explicit analyzeSpeedV(Services services);
    ~analyzeSpeedV() override;

    void setHandover(const Handover& h) { session_.setMovie(h.videourl); }

    // Actions.
    void scrollaFilm(int value) { session_.scrollaFilm(value); }    // the slider
    void steppaVideo(int frames) { session_.steppaVideo(frames); }  // the stepper: one frame forward (1) or back (-1)
    void setPoint() { session_.setPoint(); }        // SET IN POINT / START TRACKING / SET OUT POINT
    void resetPoints() { session_.resetPoints(); }  // RESET, or STOP while the object tracker runs
    void saveVideo() { session_.saveVideo(); }      // SAVE
    void newVideo();              // back
    void showResults();           // RESULTS: "showResultsV"
    void showSetup();             // SET UP
    void askViewAngle();          // the view-angle button: the movie's angle, to change
    void askCaptureRate();        // the filming-rate button: the rate the movie was filmed at, to change
    void backAction() override { newVideo(); }

    // The movie shows the frame that covers `t`, as the slider does.
    bool seekTo(double t) { return session_.seekTo(t); }
    // Puts the rectangle there (frame pixels, within its limits), as dragging it does.
    void dragTrackRect(const FrameRect& r) { session_.dragTrackRect(r); }

    // Outlets.
    QPointer<MovieView> videoView;
    QPointer<QSlider> videoSlider;
    QPointer<QPushButton> stepBackBtn, stepForwardBtn;
    QPointer<QPushButton> processBtn, resetBtn, resultBtn, saveVideoBtn, setupBtn, newVideoBtn, viewAngleBtn,
        captureRateBtn;
    QPointer<QLabel> speedLabel, speedUnitLabel;
    QPointer<QLabel> hintLabel;  // what to do next
    QPointer<QWidget> trackStack, resultStack;

    // State, for checks.
    bool isLoaded() const { return session_.isLoaded(); }
    int trackMode() const { return session_.trackMode(); }
    double baseFPS() const { return session_.baseFPS(); }
    int stepTime() const { return session_.stepTime(); }
    double currentTime() const { return session_.currentTime(); }
    const AnalysisPoints& points() const { return session_.points(); }
    bool pointset() const { return session_.pointset(); }
    bool isTracking() const { return session_.isTracking(); }
    bool isSaved() const { return session_.isSaved(); }
    bool isSaving() const { return session_.isSaving(); }
    const BlobArray& blobArray() const { return session_.blobArray(); }
    const TimeArray& timeArray() const { return session_.timeArray(); }
    const VideoResult& resultDict() const { return session_.resultDict(); }
    const std::filesystem::path& videourl() const { return session_.videourl(); }
    double viewAngle() const { return session_.viewAngle(); }

    void setResultObserver(std::function<void(const Result&)> observer) { observer_ = std::move(observer); }

protected:
    void viewDidLoad() override;
    void viewWillAppear() override;
    void viewDidDisappear() override;
    void keyPressEvent(QKeyEvent* event) override;

private:
    // VideoAnalysisObserver
    void viewChanged(const AnalysisView& view) override;
    void pictureShown(const image::BgraImage& picture) override;
    void alertRaised(const AnalysisAlert& alert) override;
    void resultMeasured(const AnalysisResult& result) override;
    void cannotAnalyse(const std::string& why) override;

    void buildView();

    std::unique_ptr<kit::controllerKit> kit_;
    std::function<void(const Result&)> observer_;
    VideoAnalysis session_;  // last: it ends (and its run with it) before what it reports to
};

}  // namespace video
