// quorvex-video-sweep: measures generated clips of known speed with the video mode's trackers,
// through the same analysis session and lock-step as `quorvex-replay video`.
//
//   quorvex-video-sweep [--tracker object|blob|points]... [--only TEXT] [--clips FOLDER] [--list]
//
//   --tracker  the trackers to run (repeatable; all three when none is named)
//   --only     only the clips whose name contains TEXT (e.g. "240fps", "box left", "#7")
//   --clips    where the generated clips are kept and found again (default: a folder
//              "quorvex-video-sweep" in the system's temporary folder)
//   --list     names the clips and exits
//
// Prints a row per clip and tracker (truth and result in px/s, error %, or the refusal's reason) and
// a summary per tracker. Exit status: 0 when every result is within 2 % or refused, 1 when a result
// more than 2 % off was shown as right, 2 for a bad command line or a clip that cannot be written.
#include <cmath>
#include <cstdio>
#include <filesystem>
#include <string>
#include <vector>

#include "replay_video.h"
#include "sweep_cases.h"
#include "sweep_table.h"

namespace fs = std::filesystem;

namespace {

constexpr const char* kUsage =
    "usage: quorvex-video-sweep [--tracker object|blob|points]... [--only TEXT] [--clips FOLDER] [--list]\n";
constexpr const char* kTrackers[] = {"object", "blob", "points"};
constexpr double kDistance = 10;  // metres; with the view angle below, 1280 px are 10 m

// The view angle whose field-of-view factor is 1.
double unitViewAngle() { return 2 * std::atan(0.5) * 180 / M_PI; }

video::FrameRect boxAt(const sweep::SweepCase& c, double t) {
    const double side = c.boxSide;
    return {c.clip.xAt(t) - side / 2, c.clip.y - side / 2, side, side};
}

std::string joined(const std::vector<std::string>& texts) {
    std::string out;
    for (const std::string& t : texts) out += (out.empty() ? "" : "; ") + t;
    return out;
}

sweep::Row measure(const sweep::SweepCase& c, const std::string& movie, int tracker) {
    replay::VideoOptions o;
    o.movie = movie;
    o.distance = kDistance;
    o.hfov = unitViewAngle();
    o.tracker = tracker;
    o.in = c.inTime();
    o.out = c.outTime();
    o.box = boxAt(c, o.in);
    o.boxOut = boxAt(c, o.out);
    const replay::VideoMeasurement m = replay::measureVideo(o);
    sweep::Row row{c.name, kTrackers[tracker], c.truth(), std::nullopt, {}};
    if (m.result && m.result->accepted && m.result->distCorr > 0)
        row.measured = m.result->speed / m.result->distCorr;
    else if (m.result && !m.result->refusal.empty())
        row.refusal = m.result->refusal;
    else
        row.refusal = joined(m.error.empty() ? m.alerts : std::vector<std::string>{m.error});
    return row;
}

}  // namespace

int main(int argc, char** argv) {
    std::vector<int> trackers;
    std::string only;
    bool list = false;
    std::error_code ec;
    fs::path folder = fs::temp_directory_path(ec) / "quorvex-video-sweep";
    for (int i = 1; i < argc; ++i) {
        const std::string a = argv[i];
        if (a == "--list") {
            list = true;
            continue;
        }
        if (i + 1 >= argc || (a != "--tracker" && a != "--only" && a != "--clips")) {
            std::fprintf(stderr, "quorvex-video-sweep: bad argument \"%s\"\n%s", a.c_str(), kUsage);
            return 2;
        }
        const std::string v = argv[++i];
        if (a == "--only") {
            only = v;
        } else if (a == "--clips") {
            folder = v;
        } else {
            int which = -1;
            for (int k = 0; k < 3; ++k)
                if (v == kTrackers[k]) which = k;
            if (which < 0) {
                std::fprintf(stderr, "quorvex-video-sweep: no tracker \"%s\"\n%s", v.c_str(), kUsage);
                return 2;
            }
            trackers.push_back(which);
        }
    }
    if (trackers.empty()) trackers = {0, 1, 2};

    std::vector<sweep::SweepCase> cases;
    for (const sweep::SweepCase& c : sweep::sweepCases())
        if (only.empty() || c.name.find(only) != std::string::npos) cases.push_back(c);
    if (list) {
        for (const sweep::SweepCase& c : cases)
            std::printf("%s: frames %d to %d, rectangle %.0f px, %s\n", c.name.c_str(), c.inFrame, c.outFrame,
                        c.boxSide, clips::clipFileName(c.clip).c_str());
        return 0;
    }
    fs::create_directories(folder, ec);

    std::vector<sweep::Row> rows;
    sweep::printHeader(stdout);
    for (const sweep::SweepCase& c : cases) {
        const fs::path movie = folder / clips::clipFileName(c.clip);
        if (!fs::exists(movie)) {
            const fs::path partial = movie.string() + ".part";
            std::string error;
            if (!clips::writeSpeedClip(partial.string(), c.clip, &error)) {
                std::fprintf(stderr, "quorvex-video-sweep: %s: %s\n", movie.c_str(), error.c_str());
                return 2;
            }
            fs::rename(partial, movie, ec);
        }
        for (int t : trackers) {
            rows.push_back(measure(c, movie.string(), t));
            sweep::printRow(stdout, rows.back());
        }
    }
    const std::vector<sweep::Summary> summaries = sweep::summarise(rows);
    sweep::printSummary(stdout, summaries);
    for (const sweep::Summary& s : summaries)
        if (s.wrong > 0) return 1;
    return 0;
}
