#pragma once
// The analysis of a recorded or saved movie, as a session of its own: the movie and its frame
// steps, the red tracking rectangle, the in and out points of the chosen tracking mode, the
// tracker run on its own queue, the speed and the track, the settings and how a change of them is
// answered, and saving the movie into the saved-video folder. It is plain C++: the analysis screen
// shows its state and forwards the user's input, and the replay tool drives it with no screen.
//
// Threads: the session is made, used and destroyed on the main queue, and the observer is called
// there only. A run and a save end through the main queue; destroying the session cancels the run
// and waits for it, and nothing is reported afterwards.
#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "platform/dispatch/cancel.h"
#include "platform/image/bgra_image.h"
#include "platform/store/value.h"
#include "video/analysis_hint.h"
#include "video/analyze_points.h"
#include "video/movie_points.h"
#include "video/results_handover.h"
#include "video/tracking_run.h"
#include "video/video_calc.h"

namespace dispatch {
class SerialQueue;
}
namespace media {
class FramePlayer;
}
namespace store {
class UserDefaults;
}

namespace video {

inline constexpr const char* kCannotAnalyseTitle = "The video cannot be analysed";

// What the screen shows apart from the picture.
struct AnalysisView {
    std::string pointTitle = "SET IN POINT";  // SET IN POINT / START TRACKING / SET OUT POINT
    std::string resetTitle = "RESET";         // STOP while the object tracker runs
    bool resultButtons = false;               // RESET, RESULTS and SAVE instead of the point button
    bool resultsShown = false;                // RESULTS among them
    FrameSize frame;                          // the movie's picture
    FrameRect trackRect = startTrackRect(FrameSize{});  // the red rectangle, the movie's pixels
    bool trackRectShown = false;
    bool trackRectMovable = false;            // the user may drag and size it
    int sliderValue = 0;                      // frames from the start
    int sliderMaximum = 0;
    bool speedShown = false;                  // the speed and its unit
    std::string speedText;
    bool speedFigures = false;                // in large figures; else plain text (RESET's zero)
    int speedSmallTail = 0;                   // the figures' last characters shown smaller
    std::string speedUnit;
    bool saved = false;                       // SAVED
    bool saving = false;
    std::string viewAngle;                    // the movie's, "64.0°"
    bool viewAngleKnown = false;              // the movie's own; else the camera's is assumed
    std::string captureRate;                  // the rate it was filmed at, "240 fps"
    bool slowMotion = false;                  // filmed at another rate than it plays at
    TrackDrawing track;                       // over the picture
    std::string hint;                         // what to do next, one line
    bool operator==(const AnalysisView&) const = default;
};

// An alert about the user's input (answered with "OK") or about a measurement's outcome
// ("Close", with "Translate" when `translatable` and a translation service is configured).
struct AnalysisAlert {
    std::string title, message;
    bool translatable = false;
    bool answeredWithOk = false;
};

// What one measurement showed.
struct AnalysisResult {
    bool accepted = false;
    float speed = 0;  // in the unit
    std::string speedUnit;
    float distCorr = 0;
    std::optional<VideoResult> resultDict;  // none in the points mode
    std::vector<std::string> alerts;
    std::string refusal;  // why no speed was accepted, in words; empty when one was
};

class VideoAnalysisObserver {
public:
    virtual ~VideoAnalysisObserver() = default;
    virtual void viewChanged(const AnalysisView&) {}
    virtual void pictureShown(const image::BgraImage&) {}  // the frame the player is on now
    virtual void alertRaised(const AnalysisAlert&) {}
    virtual void resultMeasured(const AnalysisResult&) {}
    // The movie cannot be played frame by frame; `why` in the media layer's words.
    virtual void cannotAnalyse(const std::string& /*why*/) {}
};

class VideoAnalysis : private readMDelegate, private TrackDelegate {
public:
    // What a session works with.
    struct Services {
        store::UserDefaults* defaults = nullptr;            // required
        std::optional<std::filesystem::path> temporaryDir;  // "midimg.jpg"; none: not written
        std::filesystem::path documents;                    // the saved-video folder is inside
        TrackingRun::TrackerFactory makeTracker;            // unset: vision::makeObjectTracker
        // Degrees: the view angle of a movie that keeps none, the configured camera's.
        double cameraViewAngle = 0;
        // The in and out points of each measurement are kept with the movie, and set again when
        // it is opened again.
        bool keepPoints = false;
    };

    // The runs end on the program's main queue, which has to be installed by now.
    explicit VideoAnalysis(Services services);
    ~VideoAnalysis() override;
    VideoAnalysis(const VideoAnalysis&) = delete;
    VideoAnalysis& operator=(const VideoAnalysis&) = delete;

    void setObserver(VideoAnalysisObserver* observer) { observer_ = observer; }
    // The movie, and its view angle (degrees) and the frame rate it was filmed at when the caller
    // knows them; else those stored with the movie, else the camera's angle and the movie's own rate.
    void setMovie(const std::filesystem::path& videourl, std::optional<double> viewAngle = std::nullopt,
                  std::optional<double> captureRate = std::nullopt) {
        videourl_ = videourl;
        givenViewAngle_ = viewAngle;
        givenCaptureRate_ = captureRate;
    }

    // Stores the default records where there are none, reads the settings and opens the movie in
    // its middle, or with the points kept with it set again (the player on the out point's frame,
    // ready for the press that measures). False (and the observer hears why) for a movie that cannot
    // be stepped through or measured.
    bool open();
    // Reads the settings again (back from SET UP) and answers what changed: a new speed from the
    // same track, a new object-tracker run, or new points. A new "currFOV" is a new view angle of
    // the movie, a new "captureFPS" a new filming rate.
    void applySettings();
    // The user's view angle of the movie (degrees): stored with it, and the speed measured again
    // from the same track. False for an angle outside 0 to 180 degrees.
    bool setViewAngle(double degrees);
    double viewAngle() const { return viewAngle_; }
    // The frame rate the movie was filmed at: stored with it, and the speed measured again. False
    // for a rate that is not usable.
    bool setCaptureRate(double fps);
    double captureRate() const { return captureRate_; }
    bool captureRateKept() const { return captureRateKept_; }
    // The movie's picture: the pixels of the rectangle, the points and the track.
    FrameSize frameSize() const { return frame_; }
    // The run stops (the screen is left).
    void cancelRun();

    // The user's input.
    void scrollaFilm(int value);   // the slider
    void steppaVideo(int frames);  // one frame forward (1) or back (-1)
    bool seekTo(double t);         // the frame nearest `t`
    void setPoint();               // SET IN POINT / START TRACKING / SET OUT POINT
    void resetPoints();            // RESET, or STOP while the object tracker runs
    void saveVideo();              // SAVE
    // Puts the rectangle there (frame pixels, within its limits), as dragging it does.
    void dragTrackRect(const FrameRect& r);
    // The user moved (`dragged`) or sized the rectangle on the screen to `r`.
    void trackRectEdited(const FrameRect& r, bool dragged);

    // State.
    const AnalysisView& view() const { return view_; }
    bool isLoaded() const { return player_ != nullptr; }
    int trackMode() const { return applied_.trackMode; }
    double baseFPS() const { return baseFPS_; }
    int stepTime() const { return view_.sliderValue; }
    double currentTime() const;
    const AnalysisPoints& points() const { return points_; }
    bool pointset() const { return pointset_; }
    bool isTracking() const { return run_ && run_->running(); }
    bool isSaved() const { return view_.saved; }
    bool isSaving() const { return view_.saving; }
    const BlobArray& blobArray() const { return blobArray_; }
    const TimeArray& timeArray() const { return timeArray_; }
    const VideoResult& resultDict() const { return resultDict_; }
    const std::filesystem::path& videourl() const { return videourl_; }
    // The track's times in seconds of the filming, as its result.
    ResultsVHandover resultsHandover() const;

private:
    // readMDelegate, TrackDelegate
    void startCalc(TrackResult run) override;
    void drawTrack(int frames, BlobArray entries) override;

    bool openMovie(std::string& why);
    void restorePoints();
    void keepMarkedPoints(const std::optional<MarkedPoint>& out);
    AnalysisStep step(const AnalysisView& v) const;
    void fromSetUp(SetupReaction reaction, const AppliedSetup& stored);
    void recompute();
    void keepViewAngle(double degrees);
    void adoptViewAngle(double degrees, bool known);
    void keepCaptureRate(double fps);
    void adoptCaptureRate(double fps, bool kept);
    float movieFov() const;
    CalcSettings calcSettings() const;
    void visionTracker();
    void orginalTracker();
    void startObjectRun();
    void startBlobRun();
    MidFrameStore midFrameStore() const;
    void pointsResult();
    void showFrame();
    void sliderToPlayer();
    void frameChanged();
    void updateFrame(double t);
    void placeRectOn(AnalysisView& v, const blobDict& entry) const;
    void showSpeed(AnalysisView& v, float speed, const std::string& unit) const;
    void alert(const std::string& title, const std::string& message, bool translatable, bool answeredWithOk);
    void report(const AnalysisResult& result);
    void changeView(const std::function<void(AnalysisView&)>& change);

    Services services_;
    VideoAnalysisObserver* observer_ = nullptr;
    AnalysisView view_;
    std::filesystem::path videourl_;
    std::optional<double> givenViewAngle_;
    double viewAngle_ = 0;  // degrees
    std::optional<double> givenCaptureRate_;
    double captureRate_ = 0;  // frames a second of the filming
    bool captureRateKept_ = false;
    FrameSize frame_;
    bool lastFailed_ = false;  // the last run or points gave no speed
    std::unique_ptr<media::FramePlayer> player_;
    std::unique_ptr<TrackingRun> run_;
    std::unique_ptr<dispatch::SerialQueue> saveQueue_;
    std::optional<std::filesystem::path> savedCopy_;  // SAVE's copy: what is kept with the movie goes to it too
    CalcSettings settings_;
    AppliedSetup applied_;
    AnalysisPoints points_;
    bool objectRunMade_ = false;
    bool fromR_ = false;  // the last blob-tracker run's direction
    bool pointset_ = false;
    std::optional<MarkedPoint> markedIn_;  // the in point as the user marked it
    bool pointsKept_ = false;              // the points were set again from the movie's record
    double baseFPS_ = 0;
    BlobArray blobArray_;
    TimeArray timeArray_;
    VideoResult resultDict_;
    dispatch::Lifetime lifetime_;
};

}  // namespace video
