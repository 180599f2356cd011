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

// Each result is one JSON line on stdout; what the finish device says goes to stderr.
class PrintTimings final : public meters::SpeedRObserver {
public:
    explicit PrintTimings(double distance) : distance_(distance) {}
    void resultMeasured(const meters::TimingResult& r) override {
        ++results;
        const nlohmann::json line = {{"speed", distance_ / r.interval}, {"value", r.value},   {"unit", r.unit},
                                     {"text", r.text},                  {"interval", r.interval},
                                     {"start", r.start},                {"finish", r.finish}};
        std::cout << line.dump() << std::endl;
    }
    void viewChanged(const meters::SpeedRView& v) override {
        if (v.info != info_ && !v.info.empty()) std::fprintf(stderr, "quorvex-replay: finish device: %s\n", v.info.c_str());
        info_ = v.info;
        if (!v.info.empty()) said = v.info;
    }
    void alertRaised(const std::string& title, const std::string& message) override {
        std::fprintf(stderr, "quorvex-replay: alert: %s: %s\n", title.c_str(), message.c_str());
    }

    int results = 0;
    std::string said;  // the finish device's last words

private:
    double distance_;
    std::string info_;
};

// A movie read frame by frame, one frame ahead.
struct Movie {
    std::unique_ptr<media::MovieReader> reader;
    image::FramePtr next;
    void advance() { next = reader->nextFrame(); }
};

std::optional<Movie> openMovie(const std::string& path) {
    std::string error;
    media::MovieReader::Options options;
    options.decoderThreads = 0;  // the decoder is the slowest step of a replay
    Movie m{media::MovieReader::open(path, options, &error), nullptr};
    if (!m.reader) {
        std::fprintf(stderr, "quorvex-replay: %s\n", error.c_str());  // it names the movie and the reason
        return std::nullopt;
    }
    if (m.reader->width() != image::Frame::kWidth || m.reader->height() != image::Frame::kHeight)
        std::fprintf(stderr, "quorvex-replay: %s is %d x %d; the trigger reads only 1280 x 720 frames\n", path.c_str(),
                     m.reader->width(), m.reader->height());
    m.advance();
    return m;
}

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
    bool have[4] = {};
    const char* names[] = {"--start-movie", "--finish-movie", "--offset", "--distance"};
    for (size_t i = 0; i < args.size(); ++i) {
        const std::string& a = args[i];
        if (a == "--auto-reset") {
            o.autoReset = true;
            continue;
        }
        const int which = indexOf(a, {"--start-movie", "--finish-movie", "--offset", "--distance", "--unit"});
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
                if (!readNumber(v, o.offset)) return fail("--offset must be a number of seconds, not \"" + v + "\"");
                break;
            case 3:
                if (!readNumber(v, o.distance) || !kit::isUsableDistance(o.distance))
                    return fail("--distance must be a number of metres above 0 and at most 10000, not \"" + v + "\"");
                break;
            default:
                o.unit = indexOf(v, {"m/s", "km/h", "mph", "knot", "s"});
                if (o.unit < 0) return fail("--unit must be m/s, km/h, mph, knot or s, not \"" + v + "\"");
        }
    }
    for (int k = 0; k < 4; ++k)
        if (!have[k]) return fail(std::string(names[k]) + " is missing");
    return o;
}

int runTiming(const TimingOptions& options) {
    auto start = openMovie(options.startMovie);
    auto finish = openMovie(options.finishMovie);
    if (!start || !finish) return 1;
    if (!start->next || !finish->next) {
        std::fprintf(stderr, "quorvex-replay: a movie has no frames\n");
        return 1;
    }
    // Network time is the finish movie's clock; the start movie's frame at a comes at a - offset.
    const double first = std::min(start->next->time() - options.offset, finish->next->time());
    meters::TimingPair::Options pairOptions;
    pairOptions.startTime = first - kSyncRoom;
    pairOptions.clockOffset = options.offset;
    meters::TimingPair pair(pairOptions);
    PrintTimings printer(options.distance);
    pair.finish().setObserver(&printer);

    meters::SpeedRSettings s;
    s.mode = meters::TimingMode::startSender;
    pair.start().useSettings(s);
    s.mode = meters::TimingMode::diravErovi;
    s.distance = static_cast<float>(options.distance);
    s.speedUnit = options.unit;
    s.autoReset = options.autoReset;
    pair.finish().useSettings(s);
    pair.start().setFrameRate(start->reader->frameRate());
    pair.finish().setFrameRate(finish->reader->frameRate());

    if (!pair.synchronise(first - 1)) {
        std::fprintf(stderr, "quorvex-replay: the devices did not synchronise\n");
        return 1;
    }
    pair.finish().startTracking();  // arms both
    double last = first;
    while (start->next || finish->next) {
        const double ts = start->next ? start->next->time() - options.offset : INFINITY;
        const double tf = finish->next ? finish->next->time() : INFINITY;
        last = std::min(ts, tf);
        pair.runUntil(last);
        if (ts <= tf) {
            pair.start().frameArrived(start->next);
            start->advance();
        } else {
            pair.finish().frameArrived(finish->next);
            finish->advance();
        }
    }
    pair.runUntil(last + kAfter);
    if (readFailed(*start, options.startMovie) || readFailed(*finish, options.finishMovie)) return 1;
    if (printer.results == 0)
        sayNothingMeasured(printer.said == meters::kStartReceivedText ? "the start was timed, but nothing crossed the finish"
                                                                      : printer.said);
    return 0;
}

}  // namespace replay
