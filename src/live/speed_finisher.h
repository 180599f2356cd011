#pragma once
// What happens on the main queue when a measurement ends (or when the screen returns from its
// settings and re-evaluates the last track): the fit, the result fields, and the calls out to
// the screen (speed display, speech, snapshot, log, alert, restart).
#include <functional>
#include <string>
#include <vector>

#include "live/auto_restart.h"
#include "live/speed_fit.h"

namespace live {

// The screen's side of a finish.
class FinishSink {
public:
    virtual ~FinishSink() = default;
    virtual void setStartTitle(const std::string& title) = 0;  // "START"
    virtual void hideZones() = 0;
    virtual void showTranslatableAlert(const std::string& title, const std::string& message, bool translate) = 0;
    virtual void showSpeed(const std::string& speedText, int decimals) = 0;
    virtual void speak(const std::string& text, float rate) = 0;
    // True when it logged the result (before making the picture, so a result shown is on disk at
    // once); the photo library's completion then names the picture in that entry. False, with
    // nothing logged, when no snapshot is taken. `distance`: the metres the speed was measured at.
    virtual bool saveSnapshot(const std::string& speedText, const std::string& trackingText, double distance) = 0;
    virtual void logResult(const std::string& speedText, const std::string& imageName,
                           const std::string& trackingText, double distance) = 0;
};

inline constexpr const char* kNoResultsText = "No results to present.";
inline constexpr const char* kTrackingProblemsTitle = "Tracking problems";
inline constexpr const char* kTrackingProblemsMessage =
    "There are not enough tracked points to calculate the speed.\n\nSee the guide for info and tips.";
inline constexpr const char* kScatteredTrackMessage =
    "The tracked points do not line up as one object crossing the picture, so no speed is shown."
    "\n\nSee the guide for info and tips.";
inline constexpr const char* kTooFastMessage =
    "Too fast for the frame rate: too few frames saw the object to pin its speed down, so no speed is shown."
    "\n\nSee the guide for info and tips.";
inline constexpr const char* kTooSmallMessage =
    "Object too small for the detector: something crossed the picture, but too small to be followed, so no speed "
    "is shown. Come closer or zoom in.\n\nSee the guide for info and tips.";
inline constexpr const char* kTooShortMessage =
    "Too short a crossing for the detector: the object crossed too few of the detector's columns to pin its speed "
    "down, so no speed is shown. Hold the camera sideways or stand further back.\n\nSee the guide for info and tips.";
inline constexpr const char* kFlickerMessage =
    "The light flickers: the picture brightens and dims with the mains, and the tracked points do not make a crossing, "
    "so no speed is shown. Set Light flicker in Settings to the frequency of the mains.\n\nSee the guide for info and "
    "tips.";
inline constexpr const char* kNoDistanceTitle = "No distance set";
inline constexpr const char* kNoDistanceMessage = "Set the distance or measure the object size in Settings";

class SpeedFinisher {
public:
    SpeedFinisher(dispatch::MainQueue& main, NumberFormatter formatNumber) : restart_(main), format_(std::move(formatNumber)) {}

    // ended: a measurement just ended (else a re-evaluation of the last track). `startMeasurement`
    // is what the automatic restart runs. True when the track gave a speed to show (the result
    // fields hold it); a track that gives none leaves the last result as it was.
    bool finishTracking(bool ended, const FinishedTrack& track, const FinishContext& context, FinishSink& sink,
                        const std::function<void()>& startMeasurement);

    // START clears the results unless the automatic restart is armed.
    void clearResults() {
        resultsArray.clear();
        resultsText = kNoResultsText;
    }

    AutoRestart& autoRestart() { return restart_; }

    std::vector<ResultsPoint> resultsArray;
    Regression regression;
    int iKnee = 0;
    std::string resultsText = kNoResultsText;
    double speed = 0;  // of the last fit, in the display unit
    // The last finish, whether it gave a speed or not.
    struct Attempt {
        std::vector<ResultsPoint> points;
        Regression regression;
        double speed = 0;
        std::string refusal;  // in words; empty when the speed was shown
    } attempt;

private:
    AutoRestart restart_;
    NumberFormatter format_;
};

}  // namespace live
