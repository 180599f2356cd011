// quorvex-live-sweep: measures Live Speed against generated crossings of known speed and says, per
// clip and per group, how many gave a number, how close it was, and why the others gave none.
//
//   quorvex-live-sweep [--group clean|flicker|aspect|portrait|sizes]... [--match TEXT] [--keep FOLDER]
//                      [--points]
//
// Each clip is written, replayed lossless and lock-stepped through the Live Speed session (the
// replay tool's run), and removed unless --keep names a folder for it.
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
#include "sweep_run.h"
#include "work_folder.h"

namespace {

namespace fs = std::filesystem;

// One row of the summary. The clips split exactly into numbers, refused, nothing and failed, and
// errors holds one absolute error, as a fraction, per number, so its size equals numbers.
struct Tally {
    int clips = 0, numbers = 0, refused = 0, nothing = 0, failed = 0, within2 = 0, within3 = 0;
    std::vector<double> errors;
    std::map<std::string, int> reasons;
    // The reason is counted for refusals only; the words of a failure or of an empty result appear
    // just in the line main prints for the clip.
    void add(const sweep::Outcome& o, const std::string& reason) {
        ++clips;
        switch (o.kind) {
            case sweep::Outcome::number:
                ++numbers;
                errors.push_back(std::abs(o.error));
                // The bounds are fractions and overlap: an error of -0.015 counts in both, one of
                // 0.025 in within3 only.
                if (std::abs(o.error) <= 0.02) ++within2;
                if (std::abs(o.error) <= 0.03) ++within3;
                break;
            case sweep::Outcome::refused: ++refused; ++reasons[reason]; break;
            case sweep::Outcome::nothing: ++nothing; break;
            case sweep::Outcome::failed: ++failed; break;
        }
    }
    // Sorts a copy, so the tally stays as it is and can still grow. With an even count the median
    // is the upper of the two middle values: errors of 1, 2, 3 and 4 % give 3 %. Without numbers
    // both figures print as 0.
    std::string row(const std::string& name) const {
        std::vector<double> e = errors;
        std::sort(e.begin(), e.end());
        char buf[256];
        const double median = e.empty() ? 0 : e[e.size() / 2] * 100, worst = e.empty() ? 0 : e.back() * 100;
        // The share is taken of the clips run, failures included: 9 numbers from 12 clips print as
        // 75 %. The column headed "none" joins empty results and failures.
        std::snprintf(buf, sizeof buf, "| %-28s | %4d | %4d (%3.0f %%) | %4d | %4d | %4d | %4d | %5.2f %% | %5.2f %% |",
                      name.c_str(), clips, numbers, clips ? 100.0 * numbers / clips : 0.0, within2, within3, refused,
                      nothing + failed, median, worst);
        return buf;
    }
};

// Returns the exit status for bad arguments, 2, so main can pass it on; 1 means that the work
// folder could not be made.
int usage() {
    std::fprintf(stderr,
                 "usage: quorvex-live-sweep [--group clean|flicker|aspect|portrait|sizes]... [--match TEXT]\n"
                 "                          [--keep FOLDER] [--points]\n");
    return 2;
}

}  // namespace

int main(int argc, char** argv) {
    const std::vector<std::string> args(argv + 1, argv + argc);
    replay::SweepArguments options;
    bool points = false;
    for (size_t i = 0; i < args.size(); ++i) {
        if (args[i] == "--points") points = true;
        else if (!options.read(args, i, sweep::groupNames())) return usage();
    }
    const std::vector<std::string>& groups = options.groups;
    const std::string& match = options.match;
    std::optional<fs::path> keep;
    if (options.keep) keep = *options.keep;
    qlog::setFile({});  // the session's debug lines go to stderr only
    const auto work = replay::makeWorkFolder("sweep");
    if (!work) return 1;
    const fs::path folder = keep ? *keep : *work;
    std::error_code ec;
    fs::create_directories(folder, ec);

    std::map<std::string, Tally> byGroup;
    std::map<std::string, std::map<std::string, Tally>> byPart;
    // Parts in the order they first ran. The maps sort by text, which would put "1400 px/s" before
    // "150 px/s".
    std::vector<std::string> partOrder;
    for (const sweep::SweepCase& k : sweep::sweepCases(groups)) {
        // A plain, case-sensitive substring test on the full case name, so "/25fps/" picks one
        // frame rate.
        if (!match.empty() && k.name.find(match) == std::string::npos) continue;
        std::string file = k.name;
        // Case names hold slashes, which would be read as folders:
        // "clean/1280x720/scene1/ball60/25fps/+150px/s" becomes
        // "clean_1280x720_scene1_ball60_25fps_+150px_s.mp4".
        std::replace(file.begin(), file.end(), '/', '_');
        const fs::path clip = folder / (file + ".mp4");
        sweep::RunOptions options;
        options.points = points;
        options.keepClip = keep.has_value();
        const sweep::Outcome o = sweep::runCase(k, clip, options);
        const std::string& reason = o.reason;
        // Long reasons are cut to fit here, while the tally below receives the whole text.
        char line[512];
        switch (o.kind) {
            case sweep::Outcome::number:
                std::snprintf(line, sizeof line, "%.3f m/s  %+.2f %%  (%zu points)", o.speed, o.error * 100, o.points);
                break;
            case sweep::Outcome::refused:
                // Without points there is no slope to report, so 0 is printed instead of an error
                // worked out from no data.
                std::snprintf(line, sizeof line, "refused: %s (%zu points, slope %+.2f %%)", reason.c_str(), o.points,
                              o.points ? o.error * 100 : 0.0);
                break;
            case sweep::Outcome::nothing:
                std::snprintf(line, sizeof line, "no result%s%s", reason.empty() ? "" : ": ", reason.c_str());
                break;
            case sweep::Outcome::failed: std::snprintf(line, sizeof line, "error: %s", reason.c_str()); break;
        }
        std::printf("%-52s truth %7.3f m/s  %s\n", k.name.c_str(), k.truth, line);
        // Shows progress clip by clip even when the output goes to a pipe or a file, where it
        // would otherwise be buffered.
        std::fflush(stdout);
        byGroup[k.group].add(o, reason);
        // The group prefix keeps equal part names of different groups apart in partOrder, which is
        // shared by the groups.
        const std::string part = k.group + ": " + k.part;
        if (std::find(partOrder.begin(), partOrder.end(), part) == partOrder.end()) partOrder.push_back(part);
        byPart[k.group][part].add(o, reason);
    }

    std::printf("\n| set                          | clips | numbers | <=2 %% | <=3 %% | refused | none | median | worst |\n");
    std::printf("|---|---|---|---|---|---|---|---|---|\n");
    for (const std::string& g : sweep::groupNames()) {
        // Tested with count because operator[] would add an empty tally for a group that ran no
        // clips.
        if (!byGroup.count(g)) continue;
        std::printf("%s\n", byGroup[g].row(g).c_str());
        for (const std::string& part : partOrder)
            if (byPart[g].count(part)) std::printf("%s\n", byPart[g][part].row("  " + part).c_str());
    }
    for (const std::string& g : sweep::groupNames()) {
        // Reasons are grouped by their exact text, so two refusals that differ in one character
        // are listed separately.
        if (!byGroup.count(g) || byGroup[g].reasons.empty()) continue;
        std::printf("%s refusals:", g.c_str());
        for (const auto& [why, count] : byGroup[g].reasons) std::printf(" %d x \"%s\";", count, why.c_str());
        std::printf("\n");
    }
    if (!keep) fs::remove_all(*work, ec);
    // Refused or failed clips do not change the status; it says that the sweep ran to its end, and
    // the table says how well.
    return 0;
}
