#include "replay.h"

#include "arguments.h"

#include <atomic>
#include <charconv>
#include <cmath>
#include <condition_variable>
#include <cstdio>
#include <filesystem>
#include <iostream>
#include <mutex>
#include <nlohmann/json.hpp>
#include <unistd.h>

#include "kit/dist_dict.h"
#include "kit/distance_range.h"
#include "live/live_set.h"
#include "live/live_session.h"
#include "platform/capture/movie_file_camera.h"
#include "platform/core/log.h"
#include "platform/dispatch/clock.h"
#include "platform/dispatch/manual_main_queue.h"
#include "platform/settings/platform_settings.h"
#include "platform/store/app_paths.h"
#include "platform/store/user_defaults.h"
#include "work_folder.h"

namespace replay {

namespace {

std::string plainNumber(double v) {
    char buf[64];
    auto [end, ec] = std::to_chars(buf, buf + sizeof buf, v);
    return ec == std::errc() ? std::string(buf, end) : std::string("0");
}

// Keeps the screen's main queue in step with the movie: before each frame is searched, the main
// queue's clock moves to that frame's time and runs what is due, so the automatic restart and the
// results come at the same frame in every run.
class Lockstep {
public:
    explicit Lockstep(dispatch::ManualMainQueue& main) : main_(main) {}

    // Frame queue: waits until the main queue has caught up with this frame. With nothing queued
    // there, nothing can fall due before this frame, so it goes on at once. With nothing due by
    // this frame's time, catching up only moves the clock, which needs no trip to the main thread.
    void frame(double time) {
        if (!started_.load()) {
            // The camera starts with the screen; START comes before the first frame is searched,
            // so every run sees the movie from its first frame on.
            std::unique_lock lock(mutex_);
            changed_.wait(lock, [&] { return started_.load() || released_; });
        }
        if (main_.pending() == 0) return;
        std::unique_lock lock(mutex_);
        if (origin_ && main_.advanceIfNothingDue(mainTimeLocked(time))) return;
        const uint64_t seq = ++frameSeq_;
        frameTime_ = time;
        changed_.notify_all();
        changed_.wait(lock, [&] { return doneSeq_ >= seq || released_; });
    }
    // Main: the main queue's time that goes with a frame's time. The first frame handed over is
    // the origin: it goes with `mainStart`.
    double mainTime(double frameTime, double mainStart) {
        std::lock_guard lock(mutex_);
        if (!origin_) origin_ = {mainStart, frameTime};
        return mainTimeLocked(frameTime);
    }
    // Main: the next frame waiting, if one comes within `wait` seconds.
    std::optional<std::pair<uint64_t, double>> next(double wait) {
        std::unique_lock lock(mutex_);
        changed_.wait_for(lock, std::chrono::duration<double>(wait), [&] { return frameSeq_ > doneSeq_; });
        if (frameSeq_ == doneSeq_) return std::nullopt;
        return std::make_pair(frameSeq_, frameTime_);
    }
    void done(uint64_t seq) {
        std::lock_guard lock(mutex_);
        doneSeq_ = seq;
        changed_.notify_all();
    }
    // Main: START has been pressed; frames may be searched.
    void start() {
        std::lock_guard lock(mutex_);
        started_ = true;
        changed_.notify_all();
    }
    // No frame waits any more (the end of the run).
    void release() {
        std::lock_guard lock(mutex_);
        released_ = true;
        changed_.notify_all();
    }

private:
    double mainTimeLocked(double frameTime) const { return origin_->first + (frameTime - origin_->second); }

    dispatch::ManualMainQueue& main_;
    std::mutex mutex_;
    std::optional<std::pair<double, double>> origin_;  // main time, frame time
    std::condition_variable changed_;
    uint64_t frameSeq_ = 0, doneSeq_ = 0;
    double frameTime_ = 0;
    std::atomic<bool> started_{false};
    bool released_ = false;
};

// Each result is one JSON line on stdout; alerts and camera problems go to stderr, as nobody is
// there to answer them, and so do the ended tracks when asked for.
class PrintResults final : public live::LiveSessionObserver {
public:
    explicit PrintResults(bool points) : points_(points) {}
    void resultMeasured(const live::LiveResult& r) override {
        const nlohmann::json line = {{"speed", r.speed},         {"unit", r.unit}, {"points", r.points},
                                     {"fromRight", r.fromRight}, {"time", r.time}, {"text", r.text}};
        std::cout << line.dump() << std::endl;
    }
    void trackEnded(const live::EndedTrack& t) override {
        if (!points_) return;
        nlohmann::json points = nlohmann::json::array();
        for (const auto& p : t.points) points.push_back({p.time, p.pos});
        const nlohmann::json line = {{"fromRight", t.fromRight},
                                     {"slope", t.regression.slope},
                                     {"yCross", t.regression.yCross},
                                     {"error", t.regression.error},
                                     {"speed", t.speed},
                                     {"refusal", t.refusal},
                                     {"points", points}};
        std::fprintf(stderr, "quorvex-replay: track: %s\n", line.dump().c_str());
    }
    void alertRaised(const std::string& title, const std::string& message, bool) override {
        std::fprintf(stderr, "quorvex-replay: alert: %s: %s\n", title.c_str(), message.c_str());
    }
    void cameraProblem(const std::string& message) override {
        std::fprintf(stderr, "quorvex-replay: alert: Camera problem: %s\n", message.c_str());
    }

private:
    bool points_;
};

}  // namespace

const char* usage() {
    return "usage: quorvex-replay live --movie FILE --distance METRES --hfov DEGREES [--mode object|car|human]\n"
           "                           [--unit m/s|km/h|mph|knot] [--auto-reset] [--points]\n"
           "       quorvex-replay video --movie FILE --distance METRES --hfov DEGREES --tracker object|blob|points\n"
           "                            --in SECONDS --out SECONDS --box x,y,w,h [--box-out x,y,w,h]\n";
}

std::optional<Options> parseArguments(const std::vector<std::string>& args, std::string* error) {
    auto fail = [&](std::string why) -> std::optional<Options> {
        *error = std::move(why);
        return std::nullopt;
    };
    if (args.empty()) return fail("no command given");
    if (args[0] != "live") return fail("unknown command \"" + args[0] + "\"");
    Options o;
    bool haveMovie = false, haveDistance = false, haveFov = false;
    for (size_t i = 1; i < args.size(); ++i) {
        const std::string& a = args[i];
        if (a == "--auto-reset" || a == "--points") {
            (a == "--points" ? o.points : o.autoReset) = true;
            continue;
        }
        if (a != "--movie" && a != "--distance" && a != "--hfov" && a != "--mode" && a != "--unit")
            return fail("unknown argument \"" + a + "\"");
        if (i + 1 >= args.size()) return fail(a + " needs a value");
        const std::string& v = args[++i];
        if (a == "--movie") {
            if (v.empty()) return fail("--movie needs a file");
            o.movie = v;
            haveMovie = true;
        } else if (a == "--distance") {
            if (!readNumber(v, o.distance) || !kit::isUsableDistance(o.distance))
                return fail("--distance must be a number of metres above 0 and at most 10000, not \"" + v + "\"");
            haveDistance = true;
        } else if (a == "--hfov") {
            if (!readNumber(v, o.hfov) || o.hfov <= 0 || o.hfov >= 180)
                return fail("--hfov must be a view angle in degrees between 0 and 180, not \"" + v + "\"");
            haveFov = true;
        } else if (a == "--mode") {
            o.mode = indexOf(v, {"object", "car", "human"});
            if (o.mode < 0) return fail("--mode must be object, car or human, not \"" + v + "\"");
        } else {
            o.unit = indexOf(v, {"m/s", "km/h", "mph", "knot"});
            if (o.unit < 0) return fail("--unit must be m/s, km/h, mph or knot, not \"" + v + "\"");
        }
    }
    if (!haveMovie) return fail("--movie is missing");
    if (!haveDistance) return fail("--distance is missing");
    if (!haveFov) return fail("--hfov is missing");
    return o;
}

int run(const Options& options) {
    PrintResults printer(options.points);
    return runLive(options, printer);
}

int runLive(const Options& options, live::LiveSessionObserver& observer) {
    std::string error;
    capture::MovieFileCamera::Options movie;
    movie.fieldOfView = options.hfov;
    movie.loop = false;
    movie.lossless = true;
    movie.decoderThreads = options.decoderThreads;  // the decoder is the slowest step of a replay
    auto camera = capture::MovieFileCamera::open(options.movie, capture::Role::wide, movie, &error);
    if (!camera) {
        std::fprintf(stderr, "quorvex-replay: %s\n", error.c_str());  // it names the movie and the reason
        return 1;
    }

    const auto folder = makeWorkFolder("replay");
    if (!folder) return 1;
    int status = 0;
    {
        Run run(*folder);
        store::UserDefaults& defaults = run.defaults;
        dispatch::ManualMainQueue& main = run.main;
        live::LiveSet set;
        set.objectType = options.mode;
        set.speedBtn = options.unit;
        set.speedUnit = live::unitArray[options.unit];
        set.unitCorr = live::corrArray[options.unit];
        set.autoReset = options.autoReset;
        live::writeLiveSet(defaults, set);
        defaults.set(kit::kDistDictKey, kit::distDictText(plainNumber(options.distance), "0", 0));

        Lockstep lockstep(main);
        live::LiveSession::Services s;
        s.discoverCameras = [camera] {
            capture::DiscoveredCameras found;
            found.cameras.push_back(camera);
            return found;
        };
        s.defaults = &defaults;
        s.deviceModel = settings::platform()->deviceModel();
        if (options.mode == 1) s.loadModel = [] { return vision::loadObjectDetector(vision::defaultObjectModelFiles()); };
        if (options.mode == 2) s.makeHumanDetector = [] { return vision::makeHumanDetector(); };
        s.temporaryDir = run.folder();
        s.frameGate = [&lockstep](double t) { lockstep.frame(t); };

        live::LiveSession session(s);
        session.setObserver(&observer);
        session.open();
        session.applySettings();
        main.runDue();
        if (!session.camera().hasCamera()) {
            std::fprintf(stderr, "quorvex-replay: the movie could not be played\n");
            status = 1;
        } else {
            session.startTracking();
            lockstep.start();
            const double mainStart = main.now();
            double lastProgress = dispatch::monotonicNow();
            uint64_t delivered = 0;
            for (;;) {
                if (auto frame = lockstep.next(0.005)) {
                    const double target = lockstep.mainTime(frame->second, mainStart);
                    if (target > main.now()) main.advance(target - main.now());
                    main.runDue();
                    lockstep.done(frame->first);
                    lastProgress = dispatch::monotonicNow();
                    continue;
                }
                // Frames that needed nothing of the main queue pass without being handed over.
                const uint64_t deliveredNow = session.camera().deliveredFrames();
                if (deliveredNow != delivered) {
                    delivered = deliveredNow;
                    lastProgress = dispatch::monotonicNow();
                }
                // Every frame the camera played has been searched once it says that none follows.
                // Waiting for progress is a guard only: on a busy machine a 4K movie's first frame
                // can take seconds.
                const bool allDelivered = camera->finished() && delivered >= camera->framesPlayed();
                if (allDelivered || dispatch::monotonicNow() - lastProgress > 60) break;
            }
            lockstep.release();
            session.camera().stop();  // the last frame's search has finished
            main.runDue();
        }
        session.tearDown();
    }
    return status;
}

}  // namespace replay
