// Per-frame costs of Duroz I: the 12 x 5 grid detector against bare counting of the same blocks'
// histograms, side by side in one loop, and the tracker's whole frame path while following an object.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <random>
#include <vector>

#include "meters/grid_detector.h"
#include "meters/speed_m_tracker.h"

namespace {

using Clock = std::chrono::steady_clock;
using meters::GridDetector;

// A camera-like picture: shading with sensor noise, and a bright object 200 pixels wide at `objectX`.
image::FramePtr cameraFrame(double time, int objectX, uint32_t seed) {
    std::mt19937 rng(seed);
    std::uniform_int_distribution<int> noise(-6, 6);
    std::vector<uint8_t> luma(1280 * 720), chroma(1280 * 360);
    for (int y = 0; y < 720; ++y)
        for (int x = 0; x < 1280; ++x) {
            const bool object = x >= objectX && x < objectX + 200 && y >= 210 && y < 510;
            luma[size_t(y) * 1280 + x] = uint8_t(std::clamp(object ? 215 : 60 + x * 90 / 1280 + noise(rng), 0, 255));
        }
    for (int y = 0; y < 360; ++y)
        for (int x = 0; x < 1280; x += 2) {
            const bool object = x >= objectX && x < objectX + 200 && y >= 105 && y < 255;
            chroma[size_t(y) * 1280 + x] = uint8_t(object ? 90 : 120 + noise(rng) / 2);
            chroma[size_t(y) * 1280 + x + 1] = uint8_t(object ? 160 : 134 + noise(rng) / 2);
        }
    return image::Frame::nv12(1280, 720, std::move(luma), 1280, std::move(chroma), 1280, time);
}

std::array<int, GridDetector::kColumns> leftEdge() {
    std::array<int, GridDetector::kColumns> x{};
    for (int i = 0; i < GridDetector::kColumns; ++i) x[size_t(i)] = GridDetector::kBlockWidth * i;
    return x;
}

// The reference: plain 256-bin counts of the same 60 luma and 60 chroma blocks.
void bareCounting(const image::Frame& f, uint32_t (&hist)[2][256]) {
    for (int c = 0; c < 12; ++c)
        for (int r = 0; r < 5; ++r) {
            std::fill(std::begin(hist[0]), std::end(hist[0]), 0u);
            std::fill(std::begin(hist[1]), std::end(hist[1]), 0u);
            const uint8_t* y0 = f.luma() + (110 + 100 * r) * f.lumaRowBytes() + 60 * c;
            for (int y = 0; y < 100; ++y)
                for (int x = 0; x < 60; ++x) ++hist[0][y0[y * f.lumaRowBytes() + x]];
            const uint8_t* c0 = f.chroma() + (55 + 50 * r) * f.chromaRowBytes() + 60 * c;
            for (int y = 0; y < 50; ++y)
                for (int x = 0; x < 60; ++x) ++hist[1][c0[y * f.chromaRowBytes() + x]];
            benchmark::DoNotOptimize(hist);
        }
}

// Both, alternately in one loop, so the machine's load falls on both alike: the ratio is the figure.
void BM_GridOverBareCounting(benchmark::State& state) {
    const auto a = cameraFrame(0, 100, 1), b = cameraFrame(1.0 / 30, 130, 2);
    const auto x = leftEdge();
    GridDetector grid;
    uint32_t hist[2][256];
    Clock::duration gridTime{}, bareTime{};
    bool odd = false;
    for (auto _ : state) {
        const image::Frame& f = odd ? *b : *a;
        odd = !odd;
        const auto t0 = Clock::now();
        benchmark::DoNotOptimize(grid.compare(f, x, 0, false, 0.8f));
        grid.keepAsReference(false);
        const auto t1 = Clock::now();
        bareCounting(f, hist);
        const auto t2 = Clock::now();
        gridTime += t1 - t0;
        bareTime += t2 - t1;
    }
    const double n = double(state.iterations());
    state.counters["grid_us"] = std::chrono::duration<double, std::micro>(gridTime).count() / n;
    state.counters["bare_us"] = std::chrono::duration<double, std::micro>(bareTime).count() / n;
    state.counters["ratio"] = double(gridTime.count()) / double(bareTime.count());
}
BENCHMARK(BM_GridOverBareCounting)->Unit(benchmark::kMicrosecond);

// The tracker's whole frame path while a measurement runs: the checks, the grid's shift, the
// detector, the edge search and the track, over a crossing at 30 pixels a frame; against the
// 33.3 ms a frame of a 30 frames a second camera.
void BM_TrackerFramePath(benchmark::State& state) {
    std::vector<image::FramePtr> frames;
    for (int i = 0; i < 48; ++i) frames.push_back(cameraFrame(i / 30.0, -150 + 30 * i, uint32_t(100 + i)));
    uint32_t hist[2][256];
    long processed = 0;
    double base = 0;
    Clock::duration spent{}, bare{};
    for (auto _ : state) {
        meters::SpeedMTracker tracker;
        tracker.configure(1, 0.8f);
        tracker.enable();
        const auto t0 = Clock::now();
        for (const auto& f : frames) benchmark::DoNotOptimize(tracker.frame(image::Frame::retimed(*f, base + f->time(), {})));
        const auto t1 = Clock::now();
        for (const auto& f : frames) bareCounting(*f, hist);
        bare += Clock::now() - t1;
        spent += t1 - t0;
        processed += long(frames.size());
        base += 10;
    }
    const double n = double(processed);
    const double us = std::chrono::duration<double, std::micro>(spent).count() / n;
    state.counters["us_per_frame"] = us;
    state.counters["bare_us_per_frame"] = std::chrono::duration<double, std::micro>(bare).count() / n;
    state.counters["share_of_30fps_frame"] = us / (1e6 / 30);
}
BENCHMARK(BM_TrackerFramePath)->Unit(benchmark::kMillisecond);

}  // namespace
