#include "live/speed_finisher.h"

#include "kit/distance_range.h"
#include "platform/core/log.h"

namespace live {

bool SpeedFinisher::finishTracking(bool ended, const FinishedTrack& track, const FinishContext& context,
                                   FinishSink& sink, const std::function<void()>& startMeasurement) {
    if (ended && restart_.armed()) restart_.schedule(startMeasurement);
    else sink.setStartTitle("START");
    sink.hideZones();

    SpeedInput in;
    static_cast<FinishContext&>(in) = context;
    in.track = &track;
    const double distance = trackDistance(in);
    if (!kit::isUsableDistance(distance)) {
        if (ended) sink.showTranslatableAlert(kNoDistanceTitle, kNoDistanceMessage, true);
        return false;
    }
    auto result = computeSpeed(in, format_);
    if (result && result->refusal != Refusal::none)
        qlog::line("refused: slope " + std::to_string(result->regression.slope) + ", uncertainty " +
                   std::to_string(result->uncertainty) + ", points " + std::to_string(track.points.size()));
    if (!result || result->refusal == Refusal::scattered) {
        if (ended)
            sink.showTranslatableAlert(kTrackingProblemsTitle, result ? kScatteredTrackMessage : kTrackingProblemsMessage,
                                       true);
        return false;
    }
    // A speed of 0 or below (the object went the wrong way) shows nothing and is no result to keep.
    if (result->refusal != Refusal::none) return false;
    resultsArray = std::move(result->resultsArray);
    regression = result->regression;
    iKnee = result->iKnee;
    resultsText = result->resultsText;
    speed = result->speed;

    sink.showSpeed(result->speedText, result->decimals);
    if (context.setUp.voice) sink.speak(result->speedText, context.setUp.voiceSpeed);
    if (!ended) return true;
    const LiveSet& s = context.setUp;
    if (track.midSnap && result->speed > s.snapSpeed && s.snapShot &&
        sink.saveSnapshot(result->speedText, result->trackingText, distance))
        return true;
    sink.logResult(result->speedText, "", result->trackingText, distance);
    return true;
}

}  // namespace live
