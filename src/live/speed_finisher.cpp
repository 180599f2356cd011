#include "live/speed_finisher.h"

#include "live/distance_range.h"

namespace live {

bool SpeedFinisher::finishTracking(bool ended, const FinishedTrack& track, const FinishContext& context,
                                   FinishSink& sink, const std::function<void()>& startMeasurement) {
    if (ended && restart_.armed()) restart_.schedule(startMeasurement);
    else sink.setStartTitle("START");
    sink.hideZones();

    SpeedInput in;
    in.track = &track;
    in.distance = context.distance;
    in.distanceR = context.distanceR;
    in.camFov = context.camFov;
    in.newDevice = context.newDevice;
    in.setUp = context.setUp;
    in.frameRate = context.frameRate;
    auto result = computeSpeed(in, format_);
    if (!result) {
        if (ended && !isUsableDistance(trackDistance(in)))
            sink.showTranslatableAlert(kNoDistanceTitle, kNoDistanceMessage, true);
        else if (ended)
            sink.showTranslatableAlert(kTrackingProblemsTitle, kTrackingProblemsMessage, true);
        return false;
    }
    resultsArray = std::move(result->resultsArray);
    regression = result->regression;
    iKnee = result->iKnee;
    resultsText = result->resultsText;
    speed = result->speed;

    if (result->speed <= 0) return true;
    sink.showSpeed(result->speedText, result->decimals);
    if (context.setUp.voice) sink.speak(result->speedText, context.setUp.voiceSpeed);
    if (!ended) return true;
    const LiveSet& s = context.setUp;
    if (track.midSnap && result->speed > s.snapSpeed && s.snapShot &&
        sink.saveSnapshot(result->speedText, result->trackingText))
        return true;
    sink.logResult(result->speedText, "", result->trackingText);
    return true;
}

}  // namespace live
