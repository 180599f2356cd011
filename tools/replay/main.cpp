// quorvex-replay: measures speeds in a movie file with the modes' measuring sessions.
//
//   quorvex-replay live --movie FILE --distance METRES --hfov DEGREES [--mode object|car|human]
//                       [--unit m/s|km/h|mph|knot] [--auto-reset] [--points]
//     Prints one JSON line per result: {"speed", "unit", "points", "fromRight", "time", "text"}.
//     --points: each ended track's points, fit and refusal on stderr, one JSON object a line.
//
//   quorvex-replay video --movie FILE --distance METRES --hfov DEGREES --tracker object|blob|points
//                        --in SECONDS --out SECONDS --box x,y,w,h [--box-out x,y,w,h] [--capture-fps FPS]
//     Prints the result record as one JSON line, "speed" in m/s. The boxes are in the movie's own
//     pixels, --in and --out on its own timeline; --capture-fps: the frame rate a slow-motion movie
//     was filmed at, which its speeds are timed by.
//
//   quorvex-replay meter --movie FILE --distance METRES --hfov DEGREES [--sensitivity 0..1] [--auto-reset]
//     Prints one JSON line per Duroz I result, "speed" in m/s: {"speed", "unit", "points", "fromRight",
//     "time", "text"}. --sensitivity: the settings' slider (0.8 unless given).
//
// Every command that measures no speed in the movie says why in one line on stderr.
// quorvex-replay --help prints the usage.
//
//   quorvex-replay timing --start-movie FILE --finish-movie FILE --offset SECONDS --distance METRES
//                         [--unit m/s|km/h|mph|knot|s] [--sensitivity 0..1] [--auto-reset]
//     Both timing devices, the start movie's clock OFFSET seconds ahead of the finish movie's (any
//     offset). Prints one JSON line per result: {"speed" (m/s), "value", "unit", "text", "interval",
//     "uncertainty" (s), "start", "finish" (the finish movie's clock)}.
#include <cstdio>

#include "replay.h"
#include "replay_meter.h"
#include "replay_timing.h"
#include "replay_video.h"

int main(int argc, char** argv) {
    std::vector<std::string> args(argv + 1, argv + argc);
    std::string error;
    std::optional<replay::Options> live;
    std::optional<replay::VideoOptions> video;
    std::optional<replay::MeterOptions> meter;
    if (!args.empty() && (args[0] == "--help" || args[0] == "-h" || args[0] == "help")) {
        std::fputs(replay::usage(), stdout);
        return 0;
    }
    if (!args.empty() && args[0] == "timing") {
        const auto timing = replay::parseTimingArguments({args.begin() + 1, args.end()}, &error);
        if (!timing) {
            std::fprintf(stderr, "quorvex-replay: %s\n%s", error.c_str(), replay::usage());
            return 2;
        }
        return replay::runTiming(*timing);
    }
    if (!args.empty() && args[0] == "video")
        video = replay::parseVideoArguments({args.begin() + 1, args.end()}, &error);
    else if (!args.empty() && args[0] == "meter")
        meter = replay::parseMeterArguments({args.begin() + 1, args.end()}, &error);
    else
        live = replay::parseArguments(args, &error);
    if (!live && !video && !meter) {
        std::fprintf(stderr, "quorvex-replay: %s\n%s", error.c_str(), replay::usage());
        return 2;
    }
    if (meter) return replay::runMeter(*meter);
    return live ? replay::run(*live) : replay::runVideo(*video);
}
