// The capture layer's own cost per frame, beyond producing the picture: a ready-made 1280 x 720 frame
// goes through a camera's delivery (zoom check, metering), the session's routing and the video-frame
// output's hand-over to its queue, until the handler has it. Lossless, so every frame is counted.
#include <benchmark/benchmark.h>

#include <atomic>
#include <vector>

#include "platform/capture/metering.h"
#include "platform/capture/session.h"
#include "platform/capture/video_output.h"
#include "platform/capture/yuyv.h"
#include "platform/capture/zoom.h"

namespace {

// Times frame delivery from a camera through a session to an output's handler, and separately
// metering, digital zoom, fitting to the preset and YUYV conversion. Input pictures are synthetic
// and built before the timed loops, so only the step under test is measured. In the delivery run
// the loop pushes one frame, then spins until the handler has raised a shared atomic count to the
// number sent, so at most one frame is in flight.
image::FramePtr testFrame(double time = 0) {
    std::vector<uint8_t> luma(1280 * 720), chroma(1280 * 360, 128);
    // 251 is prime, so the ramp takes every value from 0 to 250 before repeating; as 1280 leaves
    // 25 over, the second row starts at 25 * 7 = 175 and neighbouring rows differ.
    for (size_t i = 0; i < luma.size(); ++i) luma[i] = static_cast<uint8_t>(i * 7 % 251);
    return image::Frame::nv12(1280, 720, std::move(luma), 1280, std::move(chroma), 1280, time);
}

// Hands over frames made elsewhere; the benchmark thread plays the capture thread.
class ReadyFrameCamera final : public capture::Camera {
public:
    static std::shared_ptr<ReadyFrameCamera> make() {
        // The constructor is private, which std::make_shared cannot reach, so the object is made
        // with new here.
        return std::shared_ptr<ReadyFrameCamera>(new ReadyFrameCamera);
    }
    void push(const image::FramePtr& f) { deliver(f); }
    bool waitsForConsumer() const override { return true; }

protected:
    std::string applyFormat(const capture::Format&, double) override { return {}; }
    std::string applyFrameDuration(double) override { return {}; }
    std::string startStreaming() override { return {}; }
    void stopStreaming() override {}

private:
    ReadyFrameCamera() : Camera("ready", "Ready frames", capture::Role::wide) {
        capture::Format f;
        f.width = 1280;
        f.height = 720;
        f.rates = {{30, 30}};
        f.maxZoom = 4;
        setFormats({f}, 0, 1.0 / 30);
    }
};

void BM_DeliveredFrame(benchmark::State& state) {
    auto camera = ReadyFrameCamera::make();
    auto out = std::make_shared<capture::VideoFrameOutput>();
    std::atomic<int64_t> handled = 0;
    out->setHandlers([&](const image::FramePtr&) { handled.fetch_add(1, std::memory_order_release); });
    capture::Session session;
    session.addInput(camera);
    session.addOutput(out);
    session.start();
    const auto frame = testFrame();
    int64_t sent = 0;
    for (auto _ : state) {
        camera->push(frame);
        ++sent;
        // Spins rather than sleeps, so no wake-up delay of this thread enters the time. A dropped
        // frame would leave the count short and this loop would never end, so delivery must stay
        // lossless.
        while (handled.load(std::memory_order_acquire) < sent) {}
    }
    session.stop();
    state.SetItemsProcessed(sent);
}
BENCHMARK(BM_DeliveredFrame)->Unit(benchmark::kMicrosecond)->UseRealTime();

void BM_Metering(benchmark::State& state) {
    const auto frame = testFrame();
    for (auto _ : state) benchmark::DoNotOptimize(capture::meteredTargetOffset(*frame));
}
BENCHMARK(BM_Metering)->Unit(benchmark::kMicrosecond);

void BM_DigitalZoom2x(benchmark::State& state) {
    const auto frame = testFrame();
    for (auto _ : state) benchmark::DoNotOptimize(capture::zoomToPreset(frame, 2));
}
BENCHMARK(BM_DigitalZoom2x)->Unit(benchmark::kMicrosecond);

// Movies larger than the preset, fitted to it at zoom 1.
void BM_FitToPreset(benchmark::State& state) {
    const int w = int(state.range(0)), h = w * 9 / 16;
    std::vector<uint8_t> luma(size_t(w) * h), chroma(size_t(w) * h / 2);
    // The division adds one every 977 bytes, so the pattern does not simply repeat every 256
    // bytes.
    for (size_t i = 0; i < luma.size(); ++i) luma[i] = uint8_t(i * 7 + i / 977);
    for (size_t i = 0; i < chroma.size(); ++i) chroma[i] = uint8_t(i * 5 + i / 613);
    const auto frame = image::Frame::nv12(w, h, std::move(luma), w, std::move(chroma), w, 0);
    for (auto _ : state) benchmark::DoNotOptimize(capture::zoomToPreset(frame, 1));
}
BENCHMARK(BM_FitToPreset)->Arg(1920)->Arg(3840)->Unit(benchmark::kMicrosecond);

void BM_YuyvToNv12(benchmark::State& state) {
    // Two bytes a pixel: 1280 * 2 = 2560 bytes a row, the stride passed below.
    std::vector<uint8_t> yuyv(1280 * 720 * 2, 120);
    for (auto _ : state)
        benchmark::DoNotOptimize(capture::yuyvToNv12(yuyv.data(), yuyv.size(), 1280, 720, 2560, 0, {}));
}
BENCHMARK(BM_YuyvToNv12)->Unit(benchmark::kMicrosecond);

}  // namespace
