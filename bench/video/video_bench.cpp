// The video mode's trackers: the blob tracker's work per processed 1280 x 720 frame (no decoding);
// the whole blob-tracker analysis of a 3 s, 240 fps clip against decoding the same clip to BGRA
// (the tracker's pixel format) in the same run; one update of the template tracker and of CSRT
// with a 48 and a 110 pixel object, on one core (CSRT also with OpenCV's threads); a whole
// object-tracker run with every frame tracked against the bare decode of the same frames; the
// analysis screen's player: one frame step forward and back on that clip, and opening a 10 s,
// 240 fps movie in its middle.
#include <benchmark/benchmark.h>

#include <opencv2/core/utility.hpp>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <filesystem>
#include <string>
#include <time.h>
#include <unistd.h>

#include "platform/image/convert.h"
#include "platform/media/frame_player.h"
#include "platform/media/movie_reader.h"
#include "platform/vision/object_tracker.h"
#include "platform/vision/template_tracker.h"
#include "support/speed_clip.h"
#include "video/blob_tracker.h"
#include "video/track_movie.h"

namespace {

constexpr double kSpeed = 400;  // pixels per second
constexpr double kIn = 0.1, kOut = 2.9;

clips::SpeedClip benchClip() {
    clips::SpeedClip c;
    c.rate = 240;
    c.seconds = 3;
    c.speed = kSpeed;
    c.startX = 50;
    c.size = 24;
    c.h264 = true;
    return c;
}

bool clipMade = false;

const std::string& clipPath() {
    static const std::string path = [] {
        clipMade = true;
        const auto file = std::filesystem::temp_directory_path() / ("video-bench-" + std::to_string(getpid()) + ".mov");
        std::string error;
        if (!clips::writeSpeedClip(file.string(), benchClip(), &error)) return std::string();
        return file.string();
    }();
    return path;
}

bool longClipMade = false;

// 10 s at 240 frames per second, H.264 as a recording is coded.
const std::string& longClipPath() {
    static const std::string path = [] {
        longClipMade = true;
        clips::SpeedClip c = benchClip();
        c.seconds = 10;
        c.speed = 120;
        const auto file = std::filesystem::temp_directory_path() / ("video-bench-10s-" + std::to_string(getpid()) + ".mov");
        std::string error;
        if (!clips::writeSpeedClip(file.string(), c, &error)) return std::string();
        return file.string();
    }();
    return path;
}

struct RemoveClip {
    ~RemoveClip() {
        std::error_code ec;
        if (clipMade && !clipPath().empty()) std::filesystem::remove(clipPath(), ec);
        if (longClipMade && !longClipPath().empty()) std::filesystem::remove(longClipPath(), ec);
    }
} removeClip;

video::BlobRunInput runInput() {
    const clips::SpeedClip c = benchClip();
    video::BlobRunInput in;
    in.movie = clipPath();
    in.inTime = kIn;
    in.outTime = kOut;
    in.startX = static_cast<int>(std::lround(c.xAt(kIn)));
    in.stopX = static_cast<int>(std::lround(c.xAt(kOut)));
    in.startY = in.stopY = static_cast<int>(c.y);
    in.startW = 36;
    return in;
}

// One processed frame: region copy, blur, difference, opening, labelling, nearest blob, path fit.
void BlobTrackerPerFrame(benchmark::State& state) {
    // A still grey scene with a disc that moves 17 pixels per processed frame along row 360.
    auto picture = *image::BgraImage::make(1280, 720);
    for (int r = 0; r < 720; ++r)
        for (int c = 0; c < 1280; ++c) {
            uint8_t* p = picture.row(r) + c * 4;
            p[0] = p[1] = p[2] = static_cast<uint8_t>(80 + ((r / 8 * 31 + c / 8 * 17) % 32));
            p[3] = 255;
        }
    const image::BgraImage background = picture;
    auto drawDisc = [&](double cx, bool on) {
        for (int r = 340; r < 380; ++r)
            for (int c = std::max(0, int(cx) - 20); c < std::min(1280, int(cx) + 20); ++c) {
                const bool inside = std::hypot(c - cx, r - 360.0) < 12;
                uint8_t* p = picture.row(r) + c * 4;
                const uint8_t* b = background.row(r) + c * 4;
                for (int ch = 0; ch < 3; ++ch) p[ch] = on && inside ? 230 : b[ch];
            }
    };
    video::BlobRunInput in;
    in.inTime = 0;
    in.outTime = 60 / 240.0;
    in.startX = 100;
    in.stopX = 100 + 60 * 17;
    in.startY = in.stopY = 360;
    in.startW = 1;  // the narrowest rectangle: every frame is processed
    const auto plan = video::planBlobRun(in, 240);
    int64_t frames = 0;
    for (auto _ : state) {
        video::BlobTracker tracker(in, *plan);
        for (int i = -1; i < plan->u; ++i) {
            const double cx = 100 + 17 * (i + 1);
            drawDisc(cx, true);
            picture.time = (i + 1) / 240.0;
            tracker.process(picture, i);
            drawDisc(cx, false);
            ++frames;
        }
        benchmark::DoNotOptimize(tracker.blobArray().data());
    }
    state.counters["per_frame"] =
        benchmark::Counter(double(frames), benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
}
BENCHMARK(BlobTrackerPerFrame)->Unit(benchmark::kMillisecond);

void BareDecodeToBgra(benchmark::State& state) {
    if (clipPath().empty()) return state.SkipWithError("the clip cannot be written");
    int64_t frames = 0;
    for (auto _ : state) {
        media::MovieReader::Options o;
        o.start = kIn;
        o.duration = kOut - kIn + 100.0 / 600.0;
        auto reader = media::MovieReader::open(clipPath(), o);
        while (auto img = reader->nextImage()) {
            benchmark::DoNotOptimize(img->pixels.data());
            ++frames;
        }
    }
    state.counters["frames"] = double(frames) / double(state.iterations());
}
BENCHMARK(BareDecodeToBgra)->Unit(benchmark::kMillisecond)->UseRealTime();

// The decoding alone, without converting any picture: the floor under every analysis.
void BareDecodeOnly(benchmark::State& state) {
    if (clipPath().empty()) return state.SkipWithError("the clip cannot be written");
    for (auto _ : state) {
        media::MovieReader::Options o;
        o.start = kIn;
        o.duration = kOut - kIn + 100.0 / 600.0;
        auto reader = media::MovieReader::open(clipPath(), o);
        while (auto t = reader->skipFrame()) benchmark::DoNotOptimize(*t);
    }
}
BENCHMARK(BareDecodeOnly)->Unit(benchmark::kMillisecond)->UseRealTime();

void WholeBlobAnalysis(benchmark::State& state) {
    if (clipPath().empty()) return state.SkipWithError("the clip cannot be written");
    const video::BlobRunInput in = runInput();
    size_t entries = 0;
    double midSpeedCheck = 0;
    for (auto _ : state) {
        const video::TrackResult r = video::readMovie(in, {});
        entries = r.blobArray.size();
        if (r.blobArray.size() >= 2) {
            const video::blobDict &a = r.blobArray[1], &b = r.blobArray.back();
            midSpeedCheck = (b.xm - a.xm) / (b.time - a.time);
        }
    }
    state.counters["entries"] = double(entries);
    state.counters["px_per_s"] = midSpeedCheck;
}
BENCHMARK(WholeBlobAnalysis)->Unit(benchmark::kMillisecond)->UseRealTime();

// The player's one-frame step (the analysis screen's arrow key), with the frames it decoded.
void PlayerStep(benchmark::State& state) {
    if (clipPath().empty()) return state.SkipWithError("the clip cannot be written");
    const int direction = static_cast<int>(state.range(0));
    auto player = media::FramePlayer::open(clipPath());
    if (!player) return state.SkipWithError("the clip cannot be played");
    const double middle = player->duration() / 2;
    player->seek(middle);
    long steps = 0, decoded = 0;
    for (auto _ : state) {
        if (!player->canStep(direction)) {
            state.PauseTiming();
            player->seek(middle);
            state.ResumeTiming();
        }
        const long before = player->decodedFrames();
        player->step(direction);
        decoded += player->decodedFrames() - before;
        ++steps;
    }
    state.SetLabel(direction > 0 ? "forward" : "back");
    state.counters["decoded_per_step"] = double(decoded) / double(steps);
}
BENCHMARK(PlayerStep)->Arg(1)->Arg(-1)->Unit(benchmark::kMillisecond)->UseRealTime();

// What the analysis screen does on opening a movie: the frame index, the first frame and the
// middle one.
void PlayerOpenTenSeconds(benchmark::State& state) {
    if (longClipPath().empty()) return state.SkipWithError("the clip cannot be written");
    for (auto _ : state) {
        auto player = media::FramePlayer::open(longClipPath());
        if (!player) return state.SkipWithError("the clip cannot be played");
        player->seek(player->duration() / 2);
        benchmark::DoNotOptimize(player->image().pixels.data());
    }
}
BENCHMARK(PlayerOpenTenSeconds)->Unit(benchmark::kMillisecond)->UseRealTime();

// One object-tracker update on a 1280 x 720 frame; the box (range(1) pixels) moves 4 pixels per frame.
void trackerUpdate(benchmark::State& state, vision::ObjectTrackerPtr (*make)()) {
    const int threads = static_cast<int>(state.range(0));
    const int side = static_cast<int>(state.range(1));
    const int before = cv::getNumThreads();
    cv::setNumThreads(threads);
    constexpr int kFrames = 32, kLeft = 200, kTop = 330;
    std::vector<image::FramePtr> frames;
    for (int i = 0; i < kFrames; ++i) {
        auto picture = *image::BgraImage::make(1280, 720);
        const int cell = std::max(4, side / 6);
        for (int r = 0; r < 720; ++r)
            for (int c = 0; c < 1280; ++c) {
                uint8_t* p = picture.row(r) + c * 4;
                const bool box = c >= kLeft + 4 * i && c < kLeft + side + 4 * i && r >= kTop && r < kTop + side;
                const uint8_t v = box ? (((c - 4 * i) / cell + r / cell) % 2 ? 230 : 30)
                                      : static_cast<uint8_t>(80 + ((r / 8 * 31 + c / 8 * 17) % 32));
                p[0] = p[1] = p[2] = v;
                p[3] = 255;
            }
        frames.push_back(image::toNv12(picture, image::YuvRange::full));
    }
    const vision::NormalizedRect seed{kLeft / 1280.0, 1 - (kTop + side) / 720.0, side / 1280.0, side / 720.0};
    auto tracker = make();
    vision::NormalizedRect last = seed;
    int i = 0;
    for (auto _ : state) {
        if (i % kFrames == 0) {
            state.PauseTiming();
            tracker = make();
            last = seed;
            tracker->track(*frames[0], last);
            i = 1;
            state.ResumeTiming();
        }
        const vision::Detection d = tracker->track(*frames[i++ % kFrames], last);
        if (!d.observations.empty()) last = d.observations.front().boundingBox;
    }
    cv::setNumThreads(before);
    state.SetLabel((threads == 1 ? "one core, " : "OpenCV's threads, ") + std::to_string(side) + " px");
}
void CsrtUpdate(benchmark::State& state) { trackerUpdate(state, vision::makeCsrtTracker); }
BENCHMARK(CsrtUpdate)
    ->Args({1, 48})
    ->Args({1, 110})
    ->Args({-1, 48})
    ->Args({-1, 110})
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();

void TemplateUpdate(benchmark::State& state) { trackerUpdate(state, vision::makeTemplateTracker); }
BENCHMARK(TemplateUpdate)->Args({1, 48})->Args({1, 110})->Unit(benchmark::kMicrosecond)->UseRealTime();

// A whole object-tracker run over 2.5 s of a 240 fps movie against the bare decode of the same
// frames by the same reader, in turn, A B A B: every frame tracked (no out point), or every 4th as
// a run with an out point tracks them; on one core or with OpenCV's threads; with the video mode's
// tracker or, for comparison, CSRT. The time is the run's; "ratio" is the median of the pairs'
// run / decode times, which holds when the machine's speed drifts; "cpu_ratio" the same of their
// processor times (all threads).
constexpr double kSpanIn = 0.2, kSpan = 2.5;

// The clip of the span: a 48 px ball on the plain scene, or (busy) a 110 px dark ball over a busy
// scene in H.264, as the video sweep's busy clips are.
clips::SpeedClip spanClip(bool busy) {
    clips::SpeedClip c = benchClip();
    c.seconds = kSpanIn + kSpan + 0.1;  // the run stops 0.1 s before the end
    c.size = busy ? 110 : 48;
    c.startX = 100;
    c.speed = 400;
    if (busy) {
        c.busy = true;
        c.sceneSeed = 3;
        c.posts = 5;
        c.exposure = 0.004;
        c.h264 = true;
        c.quality = 76;
    }
    return c;
}

// Written when first asked for; empty when it cannot be written. Removed at the end.
std::string spanClipPaths[2];
bool spanClipTried[2] = {};

const std::string& spanClipPath(bool busy) {
    if (!spanClipTried[busy]) {
        spanClipTried[busy] = true;
        const auto file = std::filesystem::temp_directory_path() /
                          ("video-bench-span-" + std::to_string(getpid()) + (busy ? "-busy" : "") + ".mov");
        std::string error;
        if (clips::writeSpeedClip(file.string(), spanClip(busy), &error)) spanClipPaths[busy] = file.string();
    }
    return spanClipPaths[busy];
}

struct RemoveSpanClip {
    ~RemoveSpanClip() {
        std::error_code ec;
        for (const std::string& path : spanClipPaths)
            if (!path.empty()) std::filesystem::remove(path, ec);
    }
} removeSpanClip;

// The processor time of all the process's threads: what a run costs on a machine that has no
// core to spare for its decoding thread.
double processSeconds() {
    timespec t{};
    clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &t);
    return double(t.tv_sec) + 1e-9 * double(t.tv_nsec);
}

void ObjectTrackerRunVsDecode(benchmark::State& state) {
    using Clock = std::chrono::steady_clock;
    const bool busy = state.range(3) == 1;
    const std::string& file = spanClipPath(busy);
    if (file.empty()) return state.SkipWithError("the clip cannot be written");
    const int threads = static_cast<int>(state.range(0));
    const bool everyFrame = state.range(1) == 0;
    const bool csrt = state.range(2) == 1;
    const int before = cv::getNumThreads();
    cv::setNumThreads(threads);
    video::TrackRunInput in;
    in.movie = file;
    in.inTime = kSpanIn;
    in.outTime = everyFrame ? 0 : kSpanIn + kSpan;
    const double x = 100 + 400 * kSpanIn;
    // A snug rectangle round the plain scene's ball; one 40 px loose round the busy scene's.
    const double half = busy ? 95 : 28;
    in.bBox = {x - half, 360 - half, 2 * half, 2 * half};
    std::vector<double> ratios, runs, decodes, cpuRatios;
    size_t tracked = 0, decoded = 0;
    for (auto _ : state) {
        const double c0 = processSeconds();
        const auto t0 = Clock::now();
        media::MovieReader::Options o;
        o.start = kSpanIn;
        o.duration = kSpan;
        auto reader = media::MovieReader::open(file, o);
        decoded = 0;
        while (reader && reader->skipFrame()) ++decoded;
        const auto t1 = Clock::now();
        const double c1 = processSeconds();
        const auto tracker = csrt ? vision::makeCsrtTracker() : vision::makeObjectTracker();
        const video::TrackResult r = video::trackMovie(in, *tracker, {});
        const auto t2 = Clock::now();
        const double c2 = processSeconds();
        cpuRatios.push_back((c2 - c1) / (c1 - c0));
        tracked = r.blobArray.size();
        const double decode = std::chrono::duration<double>(t1 - t0).count();
        const double run = std::chrono::duration<double>(t2 - t1).count();
        state.SetIterationTime(run);
        decodes.push_back(decode);
        runs.push_back(run);
        ratios.push_back(run / decode);
    }
    cv::setNumThreads(before);
    auto median = [](std::vector<double> v) {
        std::sort(v.begin(), v.end());
        return v.empty() ? 0.0 : v[v.size() / 2];
    };
    state.counters["decode_ms"] = 1000 * median(decodes);
    state.counters["run_ms"] = 1000 * median(runs);
    state.counters["ratio"] = median(ratios);
    state.counters["cpu_ratio"] = median(cpuRatios);
    state.counters["frames"] = double(decoded);
    state.counters["tracked"] = double(tracked);
    state.SetLabel(std::string(threads == 1 ? "one core, " : "OpenCV's threads, ") +
                   (everyFrame ? "every frame" : "with an out point") + (csrt ? ", CSRT" : "") +
                   (busy ? ", busy scene, loose rectangle" : ""));
}
BENCHMARK(ObjectTrackerRunVsDecode)
    ->Args({1, 0, 0, 0})
    ->Args({-1, 0, 0, 0})
    ->Args({1, 1, 0, 0})
    ->Args({1, 0, 1, 0})
    ->Args({1, 1, 1, 0})
    ->Args({1, 0, 0, 1})
    ->Unit(benchmark::kMillisecond)
    ->UseManualTime()
    ->Iterations(5);

}  // namespace
