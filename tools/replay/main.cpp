// quorvex-replay: measures speeds in a movie file with the real Live Speed screen, offscreen.
//
//   quorvex-replay live --movie FILE --distance METRES --hfov DEGREES [--mode object|car|human]
//                       [--unit m/s|km/h|mph|knot] [--auto-reset]
//
// Prints one JSON line per result: {"speed", "unit", "points", "fromRight", "time", "text"}.
#include <QApplication>
#include <cstdio>

#include "replay.h"

int main(int argc, char** argv) {
    std::vector<std::string> args(argv + 1, argv + argc);
    std::string error;
    const auto options = replay::parseArguments(args, &error);
    if (!options) {
        std::fprintf(stderr, "quorvex-replay: %s\n%s", error.c_str(), replay::usage());
        return 2;
    }
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    return replay::run(*options);
}
