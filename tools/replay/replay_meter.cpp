/*
 * Plays a movie through a meter session and prints each result, or one line saying why there was
 * none. parseMeterArguments fills MeterOptions; runMeter stores them in the run's defaults, offers
 * the movie as the one camera and feeds it in step with the session's search. PrintMeterResults
 * also remembers the session's last notice or alert and whether an object was being followed,
 * which runMeter reads after the last queued work has run. The grid must be armed before the first
 * frame is played.
 */
#include "replay_meter.h"

#include <cstdio>
#include <iostream>
#include <nlohmann/json.hpp>

#include "arguments.h"
#include "kit/dist_dict.h"
#include "lockstep.h"
#include "nothing_measured.h"
#include "meters/speed_m_session.h"
#include "meters/speed_m_set.h"
#include "platform/store/user_defaults.h"
#include "platform/text/plain_number.h"
#include "work_folder.h"

namespace replay {

namespace {

// Each result is one JSON line on stdout; alerts, camera problems and why a crossing gave no speed
// go to stderr.
class PrintMeterResults final : public meters::SpeedMObserver {
public:
    void resultMeasured(const meters::SpeedMResult& r, bool) override {
        ++results;
        const nlohmann::json line = {{"speed", r.midSpeed},       {"unit", r.unit}, {"points", r.points},
                                     {"fromRight", r.fromRight}, {"time", r.time}, {"text", r.resultsText}};
        std::cout << line.dump() << std::endl;
    }
    void alertRaised(const std::string& title, const std::string& message) override {
        std::fprintf(stderr, "quorvex-replay: alert: %s: %s\n", title.c_str(), message.c_str());
        // Alerts and view notices share this one reason, and the latest of either wins.
        reason = title;
    }
    void cameraProblem(const std::string& message) override {
        std::fprintf(stderr, "quorvex-replay: alert: Camera problem: %s\n", message.c_str());
    }
    void viewChanged(const meters::SpeedMView& v) override {
        // Views without a notice also arrive, and they must not wipe out the last one that said
        // something.
        if (!v.notice.empty()) reason = v.notice;
        // Follows every view, so after the run it tells whether the last view still showed the
        // slider.
        following = v.sliderShown;
    }
    int results = 0;
    std::string reason;      // the last words on a crossing without a speed
    bool following = false;  // an object is being followed
};

}  // namespace

// The command name has already been taken off, so reading starts at index 0. The first error ends
// it and goes to *error, which must not be null; an option given twice keeps its last value.
std::optional<MeterOptions> parseMeterArguments(const std::vector<std::string>& args, std::string* error) {
    auto fail = [&](std::string why) -> std::optional<MeterOptions> {
        *error = std::move(why);
        return std::nullopt;
    };
    MeterOptions o;
    bool haveMovie = false, haveDistance = false, haveFov = false;
    for (size_t i = 0; i < args.size(); ++i) {
        const std::string& a = args[i];
        if (a == "--auto-reset") {
            o.autoReset = true;
            continue;
        }
        if (a != "--movie" && a != "--distance" && a != "--hfov" && a != "--sensitivity")
            return fail("unknown argument \"" + a + "\"");
        if (i + 1 >= args.size()) return fail(a + " needs a value");
        const std::string& v = args[++i];
        if (a == "--sensitivity") {
            double s = 0;
            // 0 is refused and 1 is accepted. The test is made on the double, before it is
            // narrowed to the float that the settings hold.
            if (!readNumber(v, s) || s <= 0 || s > 1)
                return fail("--sensitivity must be a number above 0 and at most 1, not \"" + v + "\"");
            o.sensitivity = float(s);
            continue;
        }
        // Only the three movie options get this far. The reader is new for each, so just the field
        // that belongs to the option is copied.
        MovieArguments m;
        if (!m.read(a, v, error)) return std::nullopt;
        if (a == "--movie") o.movie = m.movie, haveMovie = true;
        if (a == "--distance") o.distance = m.distance, haveDistance = true;
        if (a == "--hfov") o.hfov = m.hfov, haveFov = true;
    }
    if (!haveMovie) return fail("--movie is missing");
    if (!haveDistance) return fail("--distance is missing");
    if (!haveFov) return fail("--hfov is missing");
    return o;
}

int runMeter(const MeterOptions& options) {
    auto camera = openMovie(options.movie, options.hfov);
    if (!camera) return 1;
    const auto folder = makeWorkFolder("replay-meter");
    if (!folder) return 1;
    int status = 0;
    {
        Run run(*folder);
        meters::SpeedMSet set;
        set.autoReset = options.autoReset;
        set.sensitivity = options.sensitivity;
        // Both records must be stored before the session opens, as the session gets the defaults
        // and not the options.
        run.defaults.set(meters::kSetupSpeedMKey, store::Value(meters::speedMSetRecord(set)));
        run.defaults.set(kit::kDistDictKey, store::Value(kit::distDictNumber(float(options.distance), 0, 0)));

        Lockstep lockstep(run.main);
        meters::SpeedMSession::Services s;
        s.discoverCameras = [camera] {
            capture::DiscoveredCameras found;
            found.cameras.push_back(camera);
            return found;
        };
        s.defaults = &run.defaults;
        s.temporaryDir = run.folder();
        // The gate refers to the lockstep, which is declared before the session and so outlives
        // it.
        s.frameGate = [&lockstep](double t) { lockstep.frame(t); };

        // The session is given a plain pointer to the printer, so the printer is declared first
        // and destroyed last.
        PrintMeterResults printer;
        meters::SpeedMSession session(s);
        session.setObserver(&printer);
        session.open();
        session.appear();
        // Lets the work queued by opening and appearing run before the camera is looked for.
        run.main.runDue();
        if (!session.camera().hasCamera()) {
            std::fprintf(stderr, "quorvex-replay: the movie could not be played\n");
            status = 1;
        } else {
            session.startTracking();
            // The grid is armed half a second after START: the movie waits for it.
            run.main.advance(s.armDelay);
            // The wait is the armDelay of the same services the session was built with, so the two
            // cannot drift apart. Advancing moves the queue's time, and this call runs what has
            // become due, the arming included, before a frame is played.
            run.main.runDue();
            lockstep.start();
            playMovie(lockstep, run.main, *camera, [&session] { return session.camera().deliveredFrames(); });
            lockstep.release();
            session.camera().stop();  // the last frame's search has finished
            // The last search may have left a result or notice on the queue; it has to be heard
            // before the results are counted.
            run.main.runDue();
            if (printer.results == 0) {
                // The session's own words come first, then an object still followed at the end,
                // and last the general explanation with the sensitivity, where 0.25 is written as
                // 0.25 and 0.5 as 0.50.
                std::string why = printer.reason;
                if (why.empty() && printer.following) why = "the movie ended while an object was followed";
                if (why.empty())
                    why = "nothing crossed the picture that changed the grid at the sensitivity " +
                          text::writeFixed(options.sensitivity, 2) + " (a higher one counts fainter changes)";
                sayNothingMeasured(why);
            }
        }
        session.tearDown();
    }
    return status;
}

}  // namespace replay
