/*
 * Times an object between two movies by feeding them to a simulated pair of timing devices.
 * measureTiming opens both movies, places them on one network time line, synchronises and arms the
 * devices, then hands over the frames of both in order of arrival. Two Watch observers collect
 * triggers, results and label texts into the TimingRun. At the end the added clock shift is taken
 * off again, so times read as on the finish movie's clock. runTiming prints what was collected.
 */
#include "replay_timing.h"

#include <algorithm>
#include <cstdio>
#include <iostream>
#include <nlohmann/json.hpp>

#include "arguments.h"
#include "kit/distance_range.h"
#include "meters/divad_protocol.h"
#include "meters/timing_pair.h"
#include "nothing_measured.h"
#include "platform/media/movie_reader.h"

namespace replay {

namespace {

constexpr double kSyncRoom = 30;  // seconds of network time before the movies for the synchronisation
constexpr double kAfter = 4;      // and after them, for the last result and its re-arm
constexpr double kBoot = 1000;    // the devices' clocks when the synchronisation begins, at the least

// Hears one device: its triggers (each flash of the band), and on the finish device the results and
// each new text of the info label, which also goes to stderr.
class Watch final : public meters::SpeedRObserver {
public:
    // Keeps a reference, so the TimingRun must outlive the observer.
    Watch(TimingRun& run, bool finish) : run_(run), finish_(finish) {}
    void resultMeasured(const meters::TimingResult& r) override { run_.results.push_back(r); }
    void viewChanged(const meters::SpeedRView& v) override {
        // Counts the change from dark to lit, not each lit view: dark, lit, lit, dark, lit makes
        // two triggers. The state is updated before the return below, so this works for the start
        // device too.
        if (v.zoneLit && !lit_) ++(finish_ ? run_.finishTriggers : run_.startTriggers);
        lit_ = v.zoneLit;
        if (!finish_) return;
        if (v.info != info_ && !v.info.empty()) {
            std::fprintf(stderr, "quorvex-replay: finish device: %s\n", v.info.c_str());
            run_.finishInfo.push_back(v.info);
        }
        // An empty text is remembered though not recorded, so a message that returns after the
        // label was cleared counts as new: A, A, empty, A records A twice.
        info_ = v.info;
    }
    void alertRaised(const std::string& title, const std::string& message) override {
        std::fprintf(stderr, "quorvex-replay: alert: %s: %s\n", title.c_str(), message.c_str());
    }

private:
    TimingRun& run_;
    bool finish_;
    bool lit_ = false;
    std::string info_;
};

// A movie read frame by frame, one frame ahead.
struct Movie {
    std::unique_ptr<media::MovieReader> reader;
    // Null when the reader has no further frame, be it at the end of the movie or after a failure;
    // readFailed tells the two apart.
    image::FramePtr next;
    void advance() { next = reader->nextFrame(); }
};

// Hands the movie back with its first frame already read. A movie that opens but holds no frames
// is still returned, with next null, and measureTiming turns it away.
std::optional<Movie> openMovie(const std::string& path, int decoderThreads) {
    std::string error;
    media::MovieReader::Options options;
    options.decoderThreads = decoderThreads;  // the decoder is the slowest step of a replay
    Movie m{media::MovieReader::open(path, options, &error), nullptr};
    if (!m.reader) {
        std::fprintf(stderr, "quorvex-replay: %s\n", error.c_str());  // it names the movie and the reason
        return std::nullopt;
    }
    // Another size gives a message but does not stop the run.
    if (m.reader->width() != image::Frame::kWidth || m.reader->height() != image::Frame::kHeight)
        std::fprintf(stderr, "quorvex-replay: %s is %d x %d; the trigger reads only 1280 x 720 frames\n", path.c_str(),
                     m.reader->width(), m.reader->height());
    m.advance();
    return m;
}

// Meant for after the frames have run out. It prints the reason as well as returning true.
bool readFailed(const Movie& m, const std::string& path) {
    std::string error;
    if (m.reader->status(&error) != media::MovieReader::Status::failed) return false;
    std::fprintf(stderr, "quorvex-replay: %s: %s\n", path.c_str(), error.c_str());
    return true;
}

}  // namespace

std::optional<TimingOptions> parseTimingArguments(const std::vector<std::string>& args, std::string* error) {
    auto fail = [&](std::string why) -> std::optional<TimingOptions> {
        *error = std::move(why);
        return std::nullopt;
    };
    TimingOptions o;
    // The slots follow the order of names and of the first four entries in the indexOf list below;
    // the three must stay in step. Entries 4 and 5, the unit and the sensitivity, are optional and
    // have no slot.
    bool have[4] = {};
    double sensitivity = 0;
    const char* names[] = {"--start-movie", "--finish-movie", "--offset", "--distance"};
    for (size_t i = 0; i < args.size(); ++i) {
        const std::string& a = args[i];
        if (a == "--auto-reset") {
            o.autoReset = true;
            continue;
        }
        const int which =
            indexOf(a, {"--start-movie", "--finish-movie", "--offset", "--distance", "--unit", "--sensitivity"});
        if (which < 0) return fail("unknown argument \"" + a + "\"");
        if (i + 1 >= args.size()) return fail(a + " needs a value");
        const std::string& v = args[++i];
        if (which < 4) have[which] = true;
        switch (which) {
            case 0:
            case 1:
                if (v.empty()) return fail(a + " needs a file");
                (which == 0 ? o.startMovie : o.finishMovie) = v;
                break;
            case 2:
                // A negative offset is valid: the start movie's clock is then behind the finish
                // movie's.
                if (!readNumber(v, o.offset)) return fail("--offset must be a number of seconds, not \"" + v + "\"");
                break;
            case 3:
                if (!readNumber(v, o.distance) || !kit::isUsableDistance(o.distance))
                    return fail("--distance must be a number of metres above 0 and at most 10000, not \"" + v + "\"");
                break;
            case 4:
                // The position is the unit's index, so "s" gives 4.
                o.unit = indexOf(v, {"m/s", "km/h", "mph", "knot", "s"});
                if (o.unit < 0) return fail("--unit must be m/s, km/h, mph, knot or s, not \"" + v + "\"");
                break;
            default:
                // Both ends are accepted, 0 as well as 1.
                if (!readNumber(v, sensitivity) || sensitivity < 0 || sensitivity > 1)
                    return fail("--sensitivity must be a number from 0 to 1, not \"" + v + "\"");
                o.sensitivity = static_cast<float>(sensitivity);
        }
    }
    for (int k = 0; k < 4; ++k)
        if (!have[k]) return fail(std::string(names[k]) + " is missing");
    return o;
}

// Returns the outcome and prints no results, so a caller can use the numbers directly. The
// devices' time is moved on by this code, not by waiting for real time to pass.
TimingRun measureTiming(const TimingOptions& options) {
    TimingRun run;
    // Set to failure first, so each early return below reports one; only the end of the function
    // sets 0.
    run.status = 1;
    auto start = openMovie(options.startMovie, options.decoderThreads);
    auto finish = openMovie(options.finishMovie, options.decoderThreads);
    // Both movies are opened before either is tested, so when both are unusable both messages
    // appear.
    if (!start || !finish) return run;
    if (!start->next || !finish->next) {
        std::fprintf(stderr, "quorvex-replay: a movie has no frames\n");
        return run;
    }
    // Network time is the finish device's clock. Both devices' clocks are set to read well above
    // 0 as a device's clock since boot does, whatever the offset and wherever the movies begin:
    // each frame is stamped `base` later than its movie says, and the start movie's frame at a
    // comes at a + base - offset.
    const double first = std::min(start->next->time() - options.offset, finish->next->time());
    // With offset 5 and both movies beginning at 0, first is -5, base is 1035 and the network
    // starts at 1000. The start movie's first frame comes at 1030 stamped 1035, the finish movie's
    // at 1035. With offset -5, first is 0 and base again 1035, but the network starts at 1005,
    // where the start device's clock reads 1000; the last term is what keeps it from reading less.
    const double base = kBoot + kSyncRoom - first + std::max(0.0, -options.offset);
    meters::TimingPair::Options pairOptions;
    pairOptions.startTime = first + base - kSyncRoom;
    pairOptions.clockOffset = options.offset;
    meters::TimingPair pair(pairOptions);
    Watch startWatch(run, false), finishWatch(run, true);
    pair.start().setObserver(&startWatch);
    pair.finish().setObserver(&finishWatch);

    // One settings object serves both devices in turn. The start device gets its mode and
    // otherwise default values; distance, unit and auto-reset go in afterwards, for the finish
    // device.
    meters::SpeedRSettings s;
    s.mode = meters::TimingMode::startSender;
    pair.start().useSettings(s);
    s.mode = meters::TimingMode::diravErovi;
    s.distance = static_cast<float>(options.distance);
    s.speedUnit = options.unit;
    s.autoReset = options.autoReset;
    pair.finish().useSettings(s);
    for (meters::SpeedRSession* device : {&pair.start(), &pair.finish()}) device->setSensitivity(options.sensitivity);
    pair.start().setFrameRate(start->reader->frameRate());
    pair.finish().setFrameRate(finish->reader->frameRate());

    // The time given is 29 seconds after the network's start and one second before the earliest
    // frame, which comes at first + base.
    if (!pair.synchronise(first + base - 1)) {
        std::fprintf(stderr, "quorvex-replay: the devices did not synchronise\n");
        return run;
    }
    pair.finish().startTracking();  // arms both
    double last = first + base;
    while (start->next || finish->next) {
        // Arrival is in network time, hence the offset. A movie that has run out counts as
        // infinitely late, so the other one is chosen until it ends too.
        const double ts = start->next ? start->next->time() + base - options.offset : INFINITY;
        const double tf = finish->next ? finish->next->time() + base : INFINITY;
        last = std::min(ts, tf);
        // The network and both devices are brought up to the moment of arrival before the frame is
        // handed over, so messages due earlier are handled first.
        pair.runUntil(last);
        // On a tie the start movie goes first. The device below is picked by the same comparison,
        // and the two must stay alike or a frame reaches the wrong device.
        Movie& movie = ts <= tf ? *start : *finish;
        // The stamp is in the device's own clock: movie time plus base for both movies, without
        // the offset.
        const image::FramePtr frame = image::Frame::retimed(*movie.next, movie.next->time() + base, movie.next->metadata());
        (ts <= tf ? pair.start() : pair.finish()).frameArrived(frame);
        movie.advance();
    }
    pair.runUntil(last + kAfter);
    if (readFailed(*start, options.startMovie) || readFailed(*finish, options.finishMovie)) return run;
    // With base 1035, a start at 1042 and a finish at 1044.5 become 7 and 9.5. The interval needs
    // no change, as both ends move by the same amount.
    for (meters::TimingResult& r : run.results) {
        r.start -= base;
        r.finish -= base;
    }
    run.status = 0;
    return run;
}

int runTiming(const TimingOptions& options) {
    const TimingRun run = measureTiming(options);
    for (const meters::TimingResult& r : run.results) {
        // "speed" is in metres a second whatever the unit, so 25 metres in 2.5 seconds gives 10;
        // "value" goes with "unit".
        const nlohmann::json line = {{"speed", options.distance / r.interval},
                                     {"value", r.value},
                                     {"unit", r.unit},
                                     {"text", r.text},
                                     {"interval", r.interval},
                                     {"uncertainty", r.uncertainty()},
                                     {"start", r.start},
                                     {"finish", r.finish}};
        std::cout << line.dump() << std::endl;
    }
    if (run.status == 0 && run.results.empty()) {
        // The finish device's last words serve as the reason. If they only say that the start was
        // received, they are replaced by what that means here; if there were none, the empty text
        // leaves the wording to sayNothingMeasured.
        const std::string said = run.finishInfo.empty() ? "" : run.finishInfo.back();
        sayNothingMeasured(said == meters::kStartReceivedText ? "the start was timed, but nothing crossed the finish" : said);
    }
    return run.status;
}

}  // namespace replay
