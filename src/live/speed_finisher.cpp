/*
 * Turns a finished track into a speed that is shown, spoken and logged, or into a refusal with its
 * reason. Each run fills attempt, while the result members change only when a speed is accepted.
 * The ended flag gates the restart, the alerts, the snapshot and the log.
 */
#include "live/speed_finisher.h"

#include "kit/distance_range.h"
#include "platform/core/log.h"

namespace live {

bool SpeedFinisher::finishTracking(bool ended, const FinishedTrack& track, const FinishContext& context,
                                   FinishSink& sink, const std::function<void()>& startMeasurement) {
    // An armed restart schedules the next measurement and leaves the button's title alone;
    // otherwise the title goes back to START.
    if (ended && restart_.armed()) restart_.schedule(startMeasurement);
    else sink.setStartTitle("START");
    sink.hideZones();

    SpeedInput in;
    static_cast<FinishContext&>(in) = context;
    in.track = &track;
    // Cleared before the first return, so a refused run can't show points or a speed of the run
    // before.
    attempt = {};
    const double distance = trackDistance(in);
    if (!kit::isUsableDistance(distance)) {
        attempt.refusal = "no distance set";
        if (ended) sink.showTranslatableAlert(kNoDistanceTitle, kNoDistanceMessage, true);
        return false;
    }
    std::optional<SpeedResult> result;
    // A track marked too small is never computed; it takes the same path as one for which
    // computeSpeed gives nothing.
    if (!track.tooSmall) result = computeSpeed(in, format_);
    if (result) {
        attempt.points = result->resultsArray;
        attempt.regression = result->regression;
        attempt.speed = result->speed;
        attempt.refusal = refusalReason(result->refusal);
    } else {
        attempt.refusal = refusalReason(shortTrackRefusal(track));
        qlog::line("refused: " + attempt.refusal + ", points " + std::to_string(track.points.size()));
        for (const TrackPoint& p : track.points) {
            const double pos = track.picture.frameX(framePosition(p));
            // Tracks from the right are mirrored so that position grows along the motion: 0.8
            // becomes 0.2.
            attempt.points.push_back({p.time, track.fromRight ? 1 - pos : pos});
        }
    }
    if (result && result->refusal != Refusal::none)
        qlog::line("refused: " + attempt.refusal + ": slope " + std::to_string(result->regression.slope) +
                   ", uncertainty " + std::to_string(result->uncertainty) + ", points " +
                   std::to_string(track.points.size()));
    if (!result || result->refusal != Refusal::none) {
        // The reason in words; a track that went the wrong way is no measurement and says nothing.
        const Refusal shortly = result ? Refusal::none : shortTrackRefusal(track);
        const Refusal refusal = result ? result->refusal : shortly;
        const char* message = refusal == Refusal::flicker            ? kFlickerMessage
                              : shortly == Refusal::tooSmall         ? kTooSmallMessage
                              : shortly == Refusal::tooFast          ? kTooFastMessage
                              : !result                              ? kTrackingProblemsMessage
                              : result->refusal == Refusal::scattered ? kScatteredTrackMessage
                              : result->refusal == Refusal::tooFast   ? kTooFastMessage
                              : result->refusal == Refusal::tooShort  ? kTooShortMessage
                                                                      : nullptr;
        if (ended && message) sink.showTranslatableAlert(kTrackingProblemsTitle, message, true);
        return false;
    }
    // Reached only by accepted results, so a refusal leaves the previous ones in place. The move
    // is possible because attempt already has its copy of the points.
    resultsArray = std::move(result->resultsArray);
    regression = result->regression;
    iKnee = result->iKnee;
    resultsText = result->resultsText;
    speed = result->speed;

    sink.showSpeed(result->speedText, result->decimals);
    if (context.setUp.voice) sink.speak(result->speedText, context.setUp.voiceSpeed);
    if (!ended) return true;
    const LiveSet& s = context.setUp;
    // saveSnapshot stands last so that it runs only when the other conditions hold. The speed must
    // exceed snapSpeed, not equal it; if saving fails, the result is logged without a picture.
    if (track.midSnap && result->speed > s.snapSpeed && s.snapShot &&
        sink.saveSnapshot(result->speedText, result->trackingText, distance))
        return true;
    sink.logResult(result->speedText, "", result->trackingText, distance);
    return true;
}

}  // namespace live
