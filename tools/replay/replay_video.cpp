/*
 * Measures a speed in a recorded movie by working the video analysis session as a user would: go
 * to a time, place a box, set the point, then the same at a second time. parseVideoArguments fills
 * VideoOptions, measureVideo performs the steps and waits for the tracker, and KeepResult stores
 * what the session reports in the VideoMeasurement. measureVideo prints nothing itself; runVideo
 * writes the result, or the refusal and messages. Settings must be stored and the movie set before
 * the session is opened, and the points come after that.
 */
#include "replay_video.h"

#include <chrono>
#include <cmath>
#include <cstdio>
#include <filesystem>
#include <iostream>
#include <nlohmann/json.hpp>
#include <sstream>
#include <thread>
#include <unistd.h>

#include "arguments.h"
#include "kit/dist_dict.h"
#include "kit/distance_range.h"
#include "platform/dispatch/manual_main_queue.h"
#include "platform/media/movie_probe.h"
#include "platform/store/app_paths.h"
#include "platform/store/user_defaults.h"
#include "nothing_measured.h"
#include "work_folder.h"
#include "video/movie_capture_rate.h"
#include "video/setup_speed_v_form.h"
#include "video/video_analysis.h"
#include "video/video_records.h"

namespace replay {

namespace {

// Splits at the commas and needs exactly four numbers: "10,20,300,150" is a box 300 wide and 150
// high at 10,20, while "10,20,300" gives none. The corner may be negative or outside the picture
// here, as just the size is checked.
std::optional<video::FrameRect> readBox(const std::string& text) {
    std::vector<double> v;
    std::stringstream parts(text);
    for (std::string part; std::getline(parts, part, ',');) {
        double n = 0;
        if (!readNumber(part, n)) return std::nullopt;
        v.push_back(n);
    }
    if (v.size() != 4 || v[2] <= 0 || v[3] <= 0) return std::nullopt;
    return video::FrameRect{v[0], v[1], v[2], v[3]};
}

// Text stays text and any other value is written as a number.
nlohmann::json toJson(const store::Value& v) {
    if (const std::string* s = v.get<std::string>()) return *s;
    return v.toDouble();
}

// Keeps the last result and the alerts, as nobody is there to answer them.
class KeepResult final : public video::VideoAnalysisObserver {
public:
    // Refers to the caller's measurement, which must outlive the session. A later result replaces
    // an earlier one, while alerts add up in the order they came.
    VideoMeasurement& kept;
    explicit KeepResult(VideoMeasurement& into) : kept(into) {}

    void resultMeasured(const video::AnalysisResult& r) override { kept.result = r; }
    void alertRaised(const video::AnalysisAlert& a) override { kept.alerts.push_back(a.title + ": " + a.message); }
    void cannotAnalyse(const std::string& why) override {
        kept.alerts.push_back(std::string(video::kCannotAnalyseTitle) + ": " + why);
    }
};

}  // namespace

std::optional<VideoOptions> parseVideoArguments(const std::vector<std::string>& args, std::string* error) {
    auto fail = [&](std::string why) -> std::optional<VideoOptions> {
        *error = std::move(why);
        return std::nullopt;
    };
    VideoOptions o;
    // Slots 0 to 6 follow names and the start of the indexOf list, and must stay in the same
    // order. --box-out and --capture-fps, 7 and 8, come after them because they can be left out.
    bool have[7] = {};
    const char* names[] = {"--movie", "--distance", "--hfov", "--tracker", "--in", "--out", "--box"};
    for (size_t i = 0; i < args.size(); ++i) {
        const std::string& a = args[i];
        const int which =
            indexOf(a, {"--movie", "--distance", "--hfov", "--tracker", "--in", "--out", "--box", "--box-out", "--capture-fps"});
        if (which < 0) return fail("unknown argument \"" + a + "\"");
        if (i + 1 >= args.size()) return fail(a + " needs a value");
        const std::string& v = args[++i];
        if (which < 7) have[which] = true;
        double n = 0;
        switch (which) {
            case 0:
            case 1:
            case 2: {
                // Holds the one value just read, so just the field for this option is copied to
                // the result.
                MovieArguments m;
                if (!m.read(a, v, error)) return std::nullopt;
                if (which == 0) o.movie = m.movie;
                if (which == 1) o.distance = m.distance;
                if (which == 2) o.hfov = m.hfov;
                break;
            }
            case 3:
                // The position is the number stored in the settings record; object is 0, which the
                // check for a second box at the end relies on.
                o.tracker = indexOf(v, {"object", "blob", "points"});
                if (o.tracker < 0) return fail("--tracker must be object, blob or points, not \"" + v + "\"");
                break;
            case 8:
                if (!readNumber(v, n) || !video::isUsableCaptureRate(n))
                    return fail("--capture-fps must be frames a second above 0, not \"" + v + "\"");
                o.captureFps = n;
                break;
            case 4:
            case 5:
                // A time of 0, the start of the movie, is accepted.
                if (!readNumber(v, n) || n < 0) return fail(a + " must be a time in seconds, not \"" + v + "\"");
                (which == 4 ? o.in : o.out) = n;
                break;
            default: {
                const auto box = readBox(v);
                if (!box)
                    return fail(a + " must be x,y,w,h in the movie's pixels with w and h above 0, not \"" + v + "\"");
                if (which == 6)
                    o.box = *box;
                else
                    o.boxOut = box;
            }
        }
    }
    for (int k = 0; k < 7; ++k)
        if (!have[k]) return fail(std::string(names[k]) + " is missing");
    // Checked after the loop because the two times may be given in either order. Equal times are
    // refused as well, since they leave nothing to track.
    if (!(o.out > o.in)) return fail("--out must lie after --in");
    // The object tracker can do with the first box alone; for the other two a missing second box
    // is an error.
    if (o.tracker != 0 && !o.boxOut) return fail("--box-out is needed with the blob tracker and the points");
    return o;
}

// A failure before tracking is told in error, and what the session says goes to alerts. While the
// tracker runs, the calling thread runs the main queue itself and sleeps a millisecond whenever
// nothing was due, so the call blocks until the run is over.
VideoMeasurement measureVideo(const VideoOptions& options) {
    VideoMeasurement out;
    const auto probe = media::MovieProbe::read(options.movie, &out.error);
    // When the movie cannot be read, read has been given the error text to fill. A readable movie
    // without a video track is no failure to it, so that message is made here.
    if (!probe || probe->videoTracks == 0) {
        if (probe) out.error = "\"" + options.movie + "\" holds no video";
        return out;
    }
    const auto folder = makeWorkFolder("replay-video");
    if (!folder) {
        out.error = "no work folder";
        return out;
    }
    Run run(*folder);
    const std::filesystem::path& work = run.folder();
    // Speeds in m/s.
    store::UserDefaults& defaults = run.defaults;
    // The session takes its tracker and unit from this record, so it is written before the session
    // is opened.
    defaults.set(video::kSetSpeedVKey,
                 store::Value(video::setSpeedVRecord({0, options.tracker, video::confidenceFor(1)})));
    defaults.set(kit::kDistDictKey, store::Value(kit::distDictNumber(float(options.distance), 0, 0)));

    // The runs end on the run's main queue; it runs here, between the session's calls.
    dispatch::ManualMainQueue& main = run.main;
    video::VideoAnalysis::Services s;
    s.defaults = &defaults;
    s.temporaryDir = work;
    s.documents = work / "documents";
    // Comes before the session, which holds a pointer to it, and is therefore destroyed after it.
    KeepResult kept(out);
    video::VideoAnalysis session(s);
    session.setObserver(&kept);
    // The movie's view angle and filming rate, as the command gives them.
    session.setMovie(options.movie, options.hfov, options.captureFps);
    if (!session.open()) {
        out.error = "the movie cannot be analysed";
        return out;
    }
    // The trackers read the movie file itself, frame by frame: nothing is dropped, so no
    // lock-step is needed.
    session.seekTo(options.in);
    // The seek above comes first, so that the box and the point belong to the in time.
    session.dragTrackRect(options.box);
    session.setPoint();
    session.seekTo(options.out);
    // Without a second box no drag is made at the out time; the point is set all the same.
    if (options.boxOut) session.dragTrackRect(*options.boxOut);
    session.setPoint();
    // After the second point there is either a result already or a tracker running. If there is
    // neither, the wait below ends at once.
    if (!out.result && !session.isTracking()) out.error = "the points were not accepted";
    // A run always ends, and posts its end here.
    while (!out.result && session.isTracking())
        if (main.runDue() == 0) std::this_thread::sleep_for(std::chrono::milliseconds(1));
    // Result may still be empty here, if tracking ended without one; runVideo then returns 1.
    return out;
}

int runVideo(const VideoOptions& options) {
    const VideoMeasurement m = measureVideo(options);
    // Alerts and the error are printed whatever the outcome, so a run that gave a speed can have
    // messages too.
    for (const std::string& a : m.alerts) std::fprintf(stderr, "quorvex-replay: alert: %s\n", a.c_str());
    if (!m.error.empty()) std::fprintf(stderr, "quorvex-replay: %s\n", m.error.c_str());
    const auto& result = m.result;
    // Without a result standard output stays empty; a refused one still gives a JSON line there.
    // Both return 1.
    if (!result) return 1;
    if (!result->accepted) {
        // The refusal and its reason, for whoever reads the output.
        std::cout << nlohmann::json{{"refused", result->refusal}}.dump() << std::endl;
        sayNothingMeasured(result->refusal);
        return 1;
    }
    nlohmann::json line = nlohmann::json::object();
    if (result->resultDict)
        for (const auto& [key, value] : video::toDictionary(*result->resultDict)) line[key] = toJson(value);
    // These three are set after the dictionary's entries and replace those of the same name, so
    // "speed" is always the result's own number.
    line["speed"] = result->speed;
    line["speedUnit"] = result->speedUnit;
    line["distCorr"] = result->distCorr;
    std::cout << line.dump() << std::endl;
    return 0;
}

}  // namespace replay
