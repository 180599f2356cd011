/*
 * Generates one clip, plays it through a live session and reduces what the session reports to a
 * single Outcome. A small observer collects the reports while the replay runs. runCase reads it
 * once the replay has returned, looking first for a failure, then for a missing track, then for a
 * refusal.
 */
#include "sweep_run.h"

#include <cstdio>
#include <optional>
#include <system_error>

#include "live/live_session.h"
#include "replay.h"

namespace sweep {

namespace {

// The first measurement that ended, and any alert before it.
class FirstTrack final : public live::LiveSessionObserver {
public:
    explicit FirstTrack(bool points) : points_(points) {}
    void trackEnded(const live::EndedTrack& t) override {
        // A clip can end more than one track; later ones may be logged but never replace the
        // first.
        if (!track) track = t;
        if (points_) std::fprintf(stderr, "quorvex-live-sweep: track: %s\n", replay::trackLine(t).c_str());
    }
    void alertRaised(const std::string& title, const std::string& message, bool) override {
        if (alert.empty()) alert = title + ": " + message;
    }
    std::optional<live::EndedTrack> track;
    std::string alert;

private:
    bool points_;
};

}  // namespace

Outcome runCase(const SweepCase& k, const std::filesystem::path& clip, const RunOptions& options) {
    Outcome o;
    std::string error;
    if (!clips::writeSpeedClip(clip.string(), k.clip, &error)) {
        o.kind = Outcome::failed;
        o.reason = error;
        return o;
    }
    replay::Options replayOptions;
    replayOptions.movie = clip.string();
    replayOptions.distance = kDistance;
    replayOptions.hfov = kViewAngle;
    replayOptions.points = options.points;
    replayOptions.decoderThreads = options.decoderThreads;
    FirstTrack seen(options.points);
    const int status = replay::runLive(replayOptions, seen);
    // Done before the status is looked at, so the clip of a failed replay is removed too.
    if (!options.keepClip) {
        std::error_code ec;
        std::filesystem::remove(clip, ec);
    }
    if (status != 0) {
        o.kind = Outcome::failed;
        o.reason = "the replay ended with status " + std::to_string(status);
    } else if (!seen.track) {
        // The kind keeps its default, nothing.
        o.reason = seen.alert;
    } else {
        o.kind = seen.track->refusal.empty() ? Outcome::number : Outcome::refused;
        o.reason = seen.track->refusal;
        o.points = seen.track->points.size();
        o.speed = seen.track->speed;
        // Signed: 10.2 m/s against a truth of 10 gives +0.02.
        o.error = seen.track->speed / k.truth - 1;
    }
    return o;
}

}  // namespace sweep
