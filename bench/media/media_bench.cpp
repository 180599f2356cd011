// Per-frame costs of the movie paths: decoding the demo clip to NV12 on one core, and converting
// a 1280 x 720 NV12 frame to BGRA.
#include <benchmark/benchmark.h>

#include <string>

#include "platform/image/convert.h"
#include "platform/media/movie_reader.h"

namespace {

// Times full decodes of one clip, whose path the build supplies as DEMO_CLIP, to NV12 frames and
// to BGRA images, then the NV12 to BGRA conversion alone on a synthetic frame. Each decode
// iteration opens a new reader and drains it, so opening the clip is part of the time.
const std::string kDemo = DEMO_CLIP;

void DecodeDemoClipToNv12(benchmark::State& state) {
    int64_t frames = 0;
    for (auto _ : state) {
        auto reader = media::MovieReader::open(kDemo, {});
        if (!reader) {
            // Reporting the error first is what permits leaving the benchmark loop early.
            state.SkipWithError("the demo clip is missing");
            return;
        }
        while (auto f = reader->nextFrame()) {
            benchmark::DoNotOptimize(f->luma());
            ++frames;
        }
    }
    // The total over all iterations divided by wall time: 600 frames in 2 s give 300.
    state.counters["frames_per_second"] = benchmark::Counter(double(frames), benchmark::Counter::kIsRate);
}
BENCHMARK(DecodeDemoClipToNv12)->Unit(benchmark::kMillisecond)->UseRealTime();

void DecodeDemoClipToBgra(benchmark::State& state) {
    int64_t frames = 0;
    for (auto _ : state) {
        auto reader = media::MovieReader::open(kDemo, {});
        if (!reader) {
            state.SkipWithError("the demo clip is missing");
            return;
        }
        while (auto img = reader->nextImage()) {
            benchmark::DoNotOptimize(img->pixels.data());
            ++frames;
        }
    }
    state.counters["frames_per_second"] = benchmark::Counter(double(frames), benchmark::Counter::kIsRate);
}
BENCHMARK(DecodeDemoClipToBgra)->Unit(benchmark::kMillisecond)->UseRealTime();

void Nv12ToBgra(benchmark::State& state) {
    const auto range = state.range(0) ? image::YuvRange::full : image::YuvRange::video;
    std::vector<uint8_t> luma(1280 * 720), chroma(1280 * 360);
    // Seven is odd, so the wrapped values run through all 256 luma levels.
    for (size_t i = 0; i < luma.size(); ++i) luma[i] = uint8_t(i * 7);
    for (size_t i = 0; i < chroma.size(); ++i) chroma[i] = uint8_t(i * 3);
    auto frame = image::Frame::nv12(1280, 720, luma, 1280, chroma, 1280, 0);
    // Kept outside the loop so every iteration writes into the same image.
    image::BgraImage out;
    for (auto _ : state) {
        image::toBgra(*frame, range, out);
        benchmark::DoNotOptimize(out.pixels.data());
    }
}
BENCHMARK(Nv12ToBgra)->Arg(1)->Arg(0)->Unit(benchmark::kMillisecond);

}  // namespace
