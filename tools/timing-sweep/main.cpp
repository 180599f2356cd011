// quorvex-timing-sweep: times generated pairs of crossings with both timing devices and says, per
// pair and per object, how far each interval was from the truth in frames, how many were within a
// quarter of a frame, and what the devices did with nothing but a flickering light.
//
//   quorvex-timing-sweep [--group 30|60|flicker|dark]... [--match TEXT] [--keep FOLDER]
//
// Each clip is written once (into FOLDER when given, and kept there), and every pair is replayed
// lock-stepped through the two timing sessions (the replay tool's timing run).
#include <algorithm>
#include <cmath>
#include <cstdio>
#include <filesystem>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "arguments.h"
#include "platform/core/log.h"
#include "timing_cases.h"
#include "work_folder.h"

namespace {

namespace fs = std::filesystem;

struct Tally {
    int pairs = 0, timed = 0, within = 0, falseTriggers = 0;
    std::vector<double> errors;  // |error| in frames
    void add(const timingsweep::Pair& p, const timingsweep::Outcome& o) {
        ++pairs;
        if (p.object == "none") {
            falseTriggers += o.run.startTriggers + o.run.finishTriggers;
            return;
        }
        if (o.failed || o.run.results.empty()) return;
        ++timed;
        const double e = std::abs(o.run.results.front().interval - p.interval) / p.frameTime();
        errors.push_back(e);
        if (e <= 0.25) ++within;
    }
    std::string row(const std::string& name) const {
        std::vector<double> e = errors;
        std::sort(e.begin(), e.end());
        char buf[256];
        std::snprintf(buf, sizeof buf, "| %-36s | %5d | %5d | %6d | %6.2f | %6.2f | %5d |", name.c_str(), pairs, timed,
                      within, e.empty() ? 0.0 : e[e.size() / 2], e.empty() ? 0.0 : e.back(), falseTriggers);
        return buf;
    }
};

int usage() {
    std::fprintf(stderr, "usage: quorvex-timing-sweep [--group 30|60|flicker|dark]... [--match TEXT] [--keep FOLDER]\n");
    return 2;
}

}  // namespace

int main(int argc, char** argv) {
    const std::vector<std::string> args(argv + 1, argv + argc);
    replay::SweepArguments options;
    for (size_t i = 0; i < args.size(); ++i)
        if (!options.read(args, i, {"30", "60", "flicker", "dark"})) return usage();
    std::optional<fs::path> keep;
    if (options.keep) keep = *options.keep;
    qlog::setFile({});  // the sessions' debug lines go to stderr only
    const auto work = replay::makeWorkFolder("timing-sweep");
    if (!work) return 1;
    const fs::path folder = keep ? *keep : *work;
    std::error_code ec;
    fs::create_directories(folder, ec);

    std::map<std::string, Tally> byGroup, byObject;
    std::vector<std::string> order;
    for (const timingsweep::Pair& p : timingsweep::timingPairs(options.groups)) {
        if (!options.match.empty() && p.name.find(options.match) == std::string::npos) continue;
        const timingsweep::Outcome o = timingsweep::runPair(p, folder);
        char line[512];
        if (o.failed) {
            std::snprintf(line, sizeof line, "error: %s", o.reason.c_str());
        } else if (p.object == "none") {
            std::snprintf(line, sizeof line, "triggers: start %d, finish %d", o.run.startTriggers, o.run.finishTriggers);
        } else if (o.run.results.empty()) {
            std::snprintf(line, sizeof line, "no result (triggers: start %d, finish %d; finish said \"%s\")",
                          o.run.startTriggers, o.run.finishTriggers,
                          o.run.finishInfo.empty() ? "" : o.run.finishInfo.back().c_str());
        } else {
            const meters::TimingResult& r = o.run.results.front();
            std::snprintf(line, sizeof line, "%.4f s  %+6.2f frames  %+6.2f %%  (+- %.1f ms)", r.interval,
                          (r.interval - p.interval) / p.frameTime(), (r.interval / p.interval - 1) * 100,
                          r.uncertainty() * 1000);
        }
        std::printf("%-52s truth %.4f s  %s\n", p.name.c_str(), p.interval, line);
        std::fflush(stdout);
        byGroup[p.group].add(p, o);
        const std::string key = p.group + ": " + p.object;
        if (std::find(order.begin(), order.end(), key) == order.end()) order.push_back(key);
        byObject[key].add(p, o);
    }

    std::printf("\n| set                                  | pairs | timed | <= 1/4 | median | worst | false |\n");
    std::printf("|---|---|---|---|---|---|---|\n");
    for (const auto& [group, tally] : byGroup) {
        std::printf("%s\n", tally.row(group).c_str());
        for (const std::string& key : order)
            if (key.rfind(group + ": ", 0) == 0) std::printf("%s\n", byObject[key].row("  " + key.substr(group.size() + 2)).c_str());
    }
    std::printf("(median and worst: |interval - truth| in frames; false: triggers with no object)\n");
    if (!keep) fs::remove_all(*work, ec);
    return 0;
}
