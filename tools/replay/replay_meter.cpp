#include "replay_meter.h"

#include <cstdio>
#include <iostream>
#include <nlohmann/json.hpp>

#include "arguments.h"
#include "kit/dist_dict.h"
#include "lockstep.h"
#include "meters/speed_m_session.h"
#include "meters/speed_m_set.h"
#include "platform/store/user_defaults.h"
#include "platform/text/plain_number.h"
#include "work_folder.h"

namespace replay {

namespace {

// Each result is one JSON line on stdout; alerts and camera problems go to stderr.
class PrintMeterResults final : public meters::SpeedMObserver {
public:
    void resultMeasured(const meters::SpeedMResult& r, bool) override {
        const nlohmann::json line = {{"speed", r.midSpeed},       {"unit", r.unit}, {"points", r.points},
                                     {"fromRight", r.fromRight}, {"time", r.time}, {"text", r.resultsText}};
        std::cout << line.dump() << std::endl;
    }
    void alertRaised(const std::string& title, const std::string& message) override {
        std::fprintf(stderr, "quorvex-replay: alert: %s: %s\n", title.c_str(), message.c_str());
    }
    void cameraProblem(const std::string& message) override {
        std::fprintf(stderr, "quorvex-replay: alert: Camera problem: %s\n", message.c_str());
    }
};

}  // namespace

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
        if (a != "--movie" && a != "--distance" && a != "--hfov") return fail("unknown argument \"" + a + "\"");
        if (i + 1 >= args.size()) return fail(a + " needs a value");
        const std::string& v = args[++i];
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
        s.frameGate = [&lockstep](double t) { lockstep.frame(t); };

        PrintMeterResults printer;
        meters::SpeedMSession session(s);
        session.setObserver(&printer);
        session.open();
        session.appear();
        run.main.runDue();
        if (!session.camera().hasCamera()) {
            std::fprintf(stderr, "quorvex-replay: the movie could not be played\n");
            status = 1;
        } else {
            session.startTracking();
            // The grid is armed half a second after START: the movie waits for it.
            run.main.advance(s.armDelay);
            run.main.runDue();
            lockstep.start();
            playMovie(lockstep, run.main, *camera, [&session] { return session.camera().deliveredFrames(); });
            lockstep.release();
            session.camera().stop();  // the last frame's search has finished
            run.main.runDue();
        }
        session.tearDown();
    }
    return status;
}

}  // namespace replay
