// Per-frame costs of Live Speed's object mode: the motion detector against bare histogram
// counting of the same blocks, a narrower picture spread over the frame, and the whole frame path
// of the tracker.
#include <benchmark/benchmark.h>

#include <atomic>
#include <chrono>
#include <cstdint>
#include <cstdlib>
#include <new>
#include <random>

#include "live/live_tracker.h"
#include "live/motion_detection.h"
#include "kit/picture_span.h"
#include "kit/picture_stretch.h"
#include "platform/core/log.h"
#include "platform/dispatch/manual_main_queue.h"

// Allocation counter for the measured regions.
static std::atomic<long> gAllocations{0};
void* operator new(std::size_t n) {
    gAllocations.fetch_add(1, std::memory_order_relaxed);
    if (void* p = std::malloc(n ? n : 1)) return p;
    throw std::bad_alloc();
}
void operator delete(void* p) noexcept { std::free(p); }
void operator delete(void* p, std::size_t) noexcept { std::free(p); }

namespace {

using Clock = std::chrono::steady_clock;

// A camera-like picture: smooth shading with sensor noise, a bright box where `objectX` says.
image::FramePtr texturedFrame(double time, int objectX = -1000, uint32_t seed = 1) {
    std::mt19937 rng(seed);
    std::uniform_int_distribution<int> noise(-6, 6);
    std::vector<uint8_t> luma(1280 * 720), chroma(1280 * 360);
    for (int y = 0; y < 720; ++y)
        for (int x = 0; x < 1280; ++x) {
            int v = 60 + (x * 90) / 1280 + (y * 50) / 720 + noise(rng);
            if (x >= objectX && x < objectX + 200 && y >= 210 && y < 510) v = 215 + noise(rng);
            luma[y * 1280 + x] = static_cast<uint8_t>(std::clamp(v, 0, 255));
        }
    for (int y = 0; y < 360; ++y)
        for (int x = 0; x < 1280; x += 2) {
            const bool inObject = x >= objectX && x < objectX + 200 && y >= 105 && y < 255;
            chroma[y * 1280 + x] = static_cast<uint8_t>(inObject ? 90 : 120 + noise(rng) / 2);
            chroma[y * 1280 + x + 1] = static_cast<uint8_t>(inObject ? 160 : 134 + noise(rng) / 2);
        }
    return image::Frame::nv12(1280, 720, std::move(luma), 1280, std::move(chroma), 1280, time);
}

// The reference: plain 256-bin counts of the same 60 luma and 60 chroma blocks (crop columns 8..19).
void bareCounting(const image::Frame& f, uint32_t (&hist)[2][256]) {
    for (int c = 8; c < 20; ++c)
        for (int r = 0; r < 5; ++r) {
            std::fill(std::begin(hist[0]), std::end(hist[0]), 0u);
            std::fill(std::begin(hist[1]), std::end(hist[1]), 0u);
            const uint8_t* y0 = f.luma() + (110 + 100 * r) * f.lumaRowBytes() + 40 * c;
            for (int y = 0; y < 100; ++y)
                for (int x = 0; x < 40; ++x) ++hist[0][y0[y * f.lumaRowBytes() + x]];
            const uint8_t* c0 = f.chroma() + (55 + 50 * r) * f.chromaRowBytes() + 40 * c;
            for (int y = 0; y < 50; ++y)
                for (int x = 0; x < 40; ++x) ++hist[1][c0[y * f.chromaRowBytes() + x]];
            benchmark::DoNotOptimize(hist);
        }
}

void warm(live::MotionDetection& d, const image::Frame& f) {
    for (int i = 0; i < 12; ++i) d.detect(f, 0.25, 0.15);
}

void BM_MotionDetect(benchmark::State& state) {
    auto frame = texturedFrame(0);
    auto detector = std::make_unique<live::MotionDetection>();
    warm(*detector, *frame);
    const long before = gAllocations.load();
    for (auto _ : state) benchmark::DoNotOptimize(detector->detect(*frame, 0.25, 0.15));
    state.counters["allocs_per_call"] =
        static_cast<double>(gAllocations.load() - before) / static_cast<double>(state.iterations());
}
BENCHMARK(BM_MotionDetect)->Unit(benchmark::kMicrosecond);

void BM_BareCounting(benchmark::State& state) {
    auto frame = texturedFrame(0);
    uint32_t hist[2][256];
    for (auto _ : state) bareCounting(*frame, hist);
}
BENCHMARK(BM_BareCounting)->Unit(benchmark::kMicrosecond);

// Both, alternately in one loop, so machine load falls on both alike: the ratio is the figure.
void BM_DetectOverBareCounting(benchmark::State& state) {
    auto frame = texturedFrame(0);
    auto detector = std::make_unique<live::MotionDetection>();
    warm(*detector, *frame);
    uint32_t hist[2][256];
    Clock::duration detectTime{}, bareTime{};
    for (auto _ : state) {
        auto t0 = Clock::now();
        benchmark::DoNotOptimize(detector->detect(*frame, 0.25, 0.15));
        auto t1 = Clock::now();
        bareCounting(*frame, hist);
        auto t2 = Clock::now();
        detectTime += t1 - t0;
        bareTime += t2 - t1;
    }
    const double n = static_cast<double>(state.iterations());
    state.counters["detect_us"] = std::chrono::duration<double, std::micro>(detectTime).count() / n;
    state.counters["bare_us"] = std::chrono::duration<double, std::micro>(bareTime).count() / n;
    state.counters["ratio"] = static_cast<double>(detectTime.count()) / static_cast<double>(bareTime.count());
}
BENCHMARK(BM_DetectOverBareCounting)->Unit(benchmark::kMicrosecond);

// An upright picture between bars (404 of the frame's 1280 columns) or a 4:3 one spread over the
// frame for the detector (the bars are found once, as the tracker finds them anyway); a 16:9
// frame passes as it is.
void BM_PictureStretch(benchmark::State& state) {
    const int bar = static_cast<int>(state.range(0));
    auto textured = texturedFrame(0);
    std::vector<uint8_t> luma(textured->luma(), textured->luma() + textured->lumaBytes());
    std::vector<uint8_t> chroma(textured->chroma(), textured->chroma() + textured->chromaBytes());
    for (int y = 0; y < 720; ++y)
        for (int x = 0; x < 1280; ++x)
            if (x < bar || x >= 1280 - bar) {
                luma[y * 1280 + x] = 16;
                chroma[(y / 2) * 1280 + (x & ~1)] = chroma[(y / 2) * 1280 + (x | 1)] = 128;
            }
    auto frame = image::Frame::nv12(1280, 720, std::move(luma), 1280, std::move(chroma), 1280, 0);
    kit::PictureStretch stretch;
    const kit::PictureSpan span = kit::pictureSpan(*frame);
    benchmark::DoNotOptimize(stretch.stretched(frame, span));
    const long before = gAllocations.load();
    for (auto _ : state) benchmark::DoNotOptimize(stretch.stretched(frame, span));
    state.counters["allocs_per_call"] =
        static_cast<double>(gAllocations.load() - before) / static_cast<double>(state.iterations());
}
BENCHMARK(BM_PictureStretch)->Arg(438)->Arg(160)->Arg(0)->Unit(benchmark::kMicrosecond);

// The whole object-mode frame path while measuring: dispatch, crop, detector, track update.
void BM_ObjectModeFramePath(benchmark::State& state) {
    qlog::setFile({});  // the tracker's debug lines stay out of the user's log
    dispatch::ManualMainQueue main;
    live::TrackerServices services;
    services.main = &main;
    services.globalQueue = [](std::function<void()>) {};
    live::TrackerOutputs outputs;
    live::LiveTracker tracker(services, outputs);
    tracker.configure({live::trackingMode::object, 10, true, false});
    // One crossing: 12 still frames, then the object moves 30 px a frame.
    std::vector<image::FramePtr> frames;
    for (int i = 0; i < 12; ++i) frames.push_back(texturedFrame(i / 30.0, -1000, i + 1));
    for (int i = 0; i < 48; ++i) frames.push_back(texturedFrame((12 + i) / 30.0, -150 + 30 * i, 100 + i));
    // Bare counting of the same frames alternates with the path, so the load of the machine falls
    // on both alike; the ratio carries over to other machines.
    uint32_t hist[2][256];
    long processed = 0;
    Clock::duration spent{}, bare{};
    for (auto _ : state) {
        main.runDue();
        tracker.startMeasurement();
        const auto t0 = Clock::now();
        for (const auto& f : frames) tracker.frame(f);
        const auto t1 = Clock::now();
        for (const auto& f : frames) bareCounting(*f, hist);
        bare += Clock::now() - t1;
        spent += t1 - t0;
        processed += static_cast<long>(frames.size());
    }
    const double n = static_cast<double>(processed);
    state.counters["us_per_frame"] = std::chrono::duration<double, std::micro>(spent).count() / n;
    state.counters["bare_us_per_frame"] = std::chrono::duration<double, std::micro>(bare).count() / n;
    state.counters["ratio"] = static_cast<double>(spent.count()) / static_cast<double>(bare.count());
}
BENCHMARK(BM_ObjectModeFramePath)->Unit(benchmark::kMillisecond);

}  // namespace
