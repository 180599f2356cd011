/*
 * Plays a movie through a live speed session and turns what the session reports into JSON lines
 * and messages. parseArguments checks the command line and fills Options, run adds a printing
 * observer, and runLive does the work for whichever observer it is given. Options reach the
 * session through the run's stored defaults, while the movie enters as the one discovered camera.
 * The order is fixed: store the settings, open the session, run the main queue, check for a
 * camera, start tracking, play, stop, run the queue again, tear down.
 */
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
#include "lockstep.h"
#include "nothing_measured.h"
#include "work_folder.h"

namespace replay {

namespace {

// Without a format or precision, to_chars gives the shortest text that reads back as the same
// double, whatever the locale: 12.5 gives "12.5" and 10.0 gives "10". It writes no terminating
// zero, so the string is built from the returned end. That form always fits in 64 characters.
std::string plainNumber(double v) {
    char buf[64];
    auto [end, ec] = std::to_chars(buf, buf + sizeof buf, v);
    return ec == std::errc() ? std::string(buf, end) : std::string("0");
}

}  // namespace

// Builds the text without printing it. Each point becomes a two-element array, [time, pos], not an
// object. The library sorts the keys by name, writes a number that is not finite as null, and
// throws from dump() on text that is not valid UTF-8.
std::string trackLine(const live::EndedTrack& t) {
    nlohmann::json points = nlohmann::json::array();
    for (const auto& p : t.points) points.push_back({p.time, p.pos});
    const nlohmann::json line = {{"fromRight", t.fromRight},
                                 {"slope", t.regression.slope},
                                 {"yCross", t.regression.yCross},
                                 {"error", t.regression.error},
                                 {"speed", t.speed},
                                 {"refusal", t.refusal},
                                 {"points", points}};
    return line.dump();
}

namespace {

// Each result is one JSON line on stdout; alerts and camera problems go to stderr, as nobody is
// there to answer them, and so do the ended tracks when asked for.
class PrintResults final : public live::LiveSessionObserver {
public:
    explicit PrintResults(bool points) : points_(points) {}
    void resultMeasured(const live::LiveResult& r) override {
        ++results_;
        const nlohmann::json line = {{"speed", r.speed},         {"unit", r.unit}, {"points", r.points},
                                     {"fromRight", r.fromRight}, {"time", r.time}, {"text", r.text}};
        // endl flushes, so a program reading a pipe gets the result when it is measured and not at
        // the end of the run.
        std::cout << line.dump() << std::endl;
    }
    void trackEnded(const live::EndedTrack& t) override {
        if (points_) std::fprintf(stderr, "quorvex-replay: track: %s\n", trackLine(t).c_str());
        // A track without a refusal leaves the earlier reason in place, and a later refusal
        // replaces whatever stands there, an alert's title included.
        if (!t.refusal.empty()) reason_ = t.refusal;
    }
    void alertRaised(const std::string& title, const std::string& message, bool) override {
        std::fprintf(stderr, "quorvex-replay: alert: %s: %s\n", title.c_str(), message.c_str());
        // An alert only fills an empty reason. With alert A, refusal B and then alert C, the
        // reason kept is B.
        if (reason_.empty()) reason_ = title;
    }
    // After the run: the one line when the movie gave no speed.
    void sayIfNothing() const {
        if (results_ == 0) sayNothingMeasured(reason_);
    }
    // Printed but not kept as a reason, so the closing line never repeats a camera problem.
    void cameraProblem(const std::string& message) override {
        std::fprintf(stderr, "quorvex-replay: alert: Camera problem: %s\n", message.c_str());
    }

private:
    bool points_;
    int results_ = 0;
    std::string reason_;  // the last refusal, else the first alert
};

}  // namespace

const char* usage() {
    return "usage: quorvex-replay live --movie FILE --distance METRES --hfov DEGREES [--mode object|car|human]\n"
           "                           [--unit m/s|km/h|mph|knot] [--auto-reset] [--points]\n"
           "       quorvex-replay video --movie FILE --distance METRES --hfov DEGREES --tracker object|blob|points\n"
           "                            --in SECONDS --out SECONDS --box x,y,w,h [--box-out x,y,w,h]\n"
           "                            [--capture-fps FPS]\n"
           "       quorvex-replay meter --movie FILE --distance METRES --hfov DEGREES [--sensitivity 0..1]\n"
           "                            [--auto-reset]\n"
           "       quorvex-replay timing --start-movie FILE --finish-movie FILE --offset SECONDS --distance METRES\n"
           "                             [--unit m/s|km/h|mph|knot|s] [--sensitivity 0..1] [--auto-reset]\n"
           "       quorvex-replay --help\n"
           "  live: Live Speed; its car and human modes are live --mode car and live --mode human.\n"
           "  video: the recorded-video mode; meter: Duroz I; timing: Divad E's two devices.\n"
           "  Each result is a JSON line on standard output; a movie that gives no speed says why on standard error.\n";
}

// Stops at the first thing wrong and writes it to *error, which must therefore not be null. On
// success *error is not cleared here. An option given twice keeps its last value.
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
        // Flags take no value, so they are dealt with before the check for one; otherwise --points
        // as the last argument would be refused for lacking a value.
        if (a == "--auto-reset" || a == "--points") {
            (a == "--points" ? o.points : o.autoReset) = true;
            continue;
        }
        if (a != "--movie" && a != "--distance" && a != "--hfov" && a != "--mode" && a != "--unit")
            return fail("unknown argument \"" + a + "\"");
        if (i + 1 >= args.size()) return fail(a + " needs a value");
        // Whatever follows an option is its value, even if it looks like an option: "--mode
        // --points" is refused because "--points" is not a mode.
        const std::string& v = args[++i];
        if (a == "--movie" || a == "--distance" || a == "--hfov") {
            // A fresh reader for each option holds just the value read now. Copying all its fields
            // would overwrite the ones read earlier, so the lines below copy the matching one.
            MovieArguments m;
            if (!m.read(a, v, error)) return std::nullopt;
            if (a == "--movie") o.movie = m.movie, haveMovie = true;
            if (a == "--distance") o.distance = m.distance, haveDistance = true;
            if (a == "--hfov") o.hfov = m.hfov, haveFov = true;
        } else if (a == "--mode") {
            // The position in the list is the number stored: "car" gives 1, which runLive compares
            // with. Changing the order here changes what a mode does.
            o.mode = indexOf(v, {"object", "car", "human"});
            if (o.mode < 0) return fail("--mode must be object, car or human, not \"" + v + "\"");
        } else {
            // This position later indexes live::unitArray and live::corrArray, so the order here
            // must be theirs.
            o.unit = indexOf(v, {"m/s", "km/h", "mph", "knot"});
            if (o.unit < 0) return fail("--unit must be m/s, km/h, mph or knot, not \"" + v + "\"");
        }
    }
    // Presence is tracked apart from the values, since a default in Options cannot tell an option
    // left out from one that was given.
    if (!haveMovie) return fail("--movie is missing");
    if (!haveDistance) return fail("--distance is missing");
    if (!haveFov) return fail("--hfov is missing");
    return o;
}

int run(const Options& options) {
    PrintResults printer(options.points);
    const int status = runLive(options, printer);
    // A failed run is left out: its cause is not that nothing crossed.
    if (status == 0) printer.sayIfNothing();
    return status;
}

// options.mode and options.unit are used unchecked, the unit as an index into two tables.
// parseArguments keeps both in range; another caller must do so itself.
int runLive(const Options& options, live::LiveSessionObserver& observer) {
    // The movie is opened before the work folder is made, so a movie that cannot be opened leaves
    // no folder behind.
    auto camera = openMovie(options.movie, options.hfov, options.decoderThreads);
    if (!camera) return 1;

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
        // The session is handed a pointer to these defaults and not the options, so mode, unit,
        // auto-reset and distance must be stored before it opens.
        live::writeLiveSet(defaults, set);
        defaults.set(kit::kDistDictKey, kit::distDictText(plainNumber(options.distance), "0", 0));

        // Declared before the session because the session's frame gate refers to it: locals are
        // destroyed in reverse order, so the session goes first.
        Lockstep lockstep(main);
        live::LiveSession::Services s;
        // The callback keeps its own copy of the pointer; playMovie below drives the same camera
        // object.
        s.discoverCameras = [camera] {
            capture::DiscoveredCameras found;
            found.cameras.push_back(camera);
            return found;
        };
        s.defaults = &defaults;
        s.deviceModel = settings::platform()->deviceModel();
        // The detectors are given as functions, not loaded here, and just for the mode that uses
        // them. Mode 0 sets neither.
        if (options.mode == 1) s.loadModel = [] { return vision::loadObjectDetector(vision::defaultObjectModelFiles()); };
        if (options.mode == 2) s.makeHumanDetector = [] { return vision::makeHumanDetector(); };
        s.temporaryDir = run.folder();
        s.frameGate = [&lockstep](double t) { lockstep.frame(t); };

        live::LiveSession session(s);
        session.setObserver(&observer);
        session.open();
        session.applySettings();
        // Runs what opening and applying the settings left on the main queue, so that the camera
        // check below sees the outcome.
        main.runDue();
        if (!session.camera().hasCamera()) {
            std::fprintf(stderr, "quorvex-replay: the movie could not be played\n");
            status = 1;
        } else {
            session.startTracking();
            lockstep.start();
            // The delivered count is passed as a function because it changes while the movie
            // plays.
            playMovie(lockstep, main, *camera, [&session] { return session.camera().deliveredFrames(); });
            lockstep.release();
            session.camera().stop();  // the last frame's search has finished
            // Work posted by the last search is run while the session and its observer are still
            // in place. Without this the last result could be missed.
            main.runDue();
        }
        // Reached with or without a camera, so the session is also torn down when the movie could
        // not be played.
        session.tearDown();
    }
    return status;
}

}  // namespace replay
