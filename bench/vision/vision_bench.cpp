// Car-mode inference and human detection on one Live Speed crop of a 1280 x 720 frame.
#include <benchmark/benchmark.h>

#include <filesystem>
#include <opencv2/imgcodecs.hpp>
#include <opencv2/imgproc.hpp>

#include "platform/vision/human_detector.h"
#include "platform/vision/nv12_crop.h"
#include "platform/vision/object_detector.h"

namespace {

const std::filesystem::path kDarknet = QUORVEX_DARKNET_DATA;

// Gives null when the picture can't be read, so each caller tests the frame before its timing
// loop.
image::FramePtr presetFrame(const char* picture) {
    cv::Mat bgr = cv::imread((kDarknet / "data" / picture).string(), cv::IMREAD_COLOR);
    if (bgr.empty()) return nullptr;
    // Stretches the picture to the frame size without keeping its proportions. The crop rectangles
    // are worked out for 1280 x 720, so the frame constants have to agree with that.
    cv::resize(bgr, bgr, cv::Size(image::Frame::kWidth, image::Frame::kHeight));
    return vision::frameFromBgr(bgr, 0);
}

// The crops the tracker searches: car 0.5 x 0.8 of the frame, human 0.3 x 0.8, right side.
const vision::PixelRect kCarCrop = vision::pixelRectForNormalizedRect({0.5, 0.1, 0.5, 0.8}, 1280, 720);
// In pixels about 384 x 576 starting at column 896, with 72 rows left out both above and below.
const vision::PixelRect kHumanCrop = vision::pixelRectForNormalizedRect({0.7, 0.1, 0.3, 0.8}, 1280, 720);

void BM_CarModeCrop(benchmark::State& state) {
    vision::ObjectModelFiles files;
    files.ssdGraph = (std::filesystem::path(QUORVEX_BENCH_MODEL_DIR) / "coco_ssd.pb").string();
    files.ssdTextGraph = (std::filesystem::path(QUORVEX_BENCH_MODEL_DIR) / "coco_ssd.pbtxt").string();
    // Loaded once, outside the loop, so reading the model files is not part of the time per crop.
    const auto detector = vision::loadObjectDetector(files);
    const auto frame = presetFrame("dog.jpg");
    if (!detector->available() || !frame) {
        state.SkipWithError("no converted model or no dog.jpg");
        return;
    }
    for (auto _ : state) benchmark::DoNotOptimize(detector->detect(*frame, kCarCrop));
}
// Wall time, because the default processor time covers the main thread only and would miss work
// done on other threads.
BENCHMARK(BM_CarModeCrop)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_HumanModeCrop(benchmark::State& state) {
    const auto detector = vision::makeHumanDetector();
    const auto frame = presetFrame("person.jpg");
    if (!frame) {
        state.SkipWithError("no person.jpg");
        return;
    }
    for (auto _ : state) benchmark::DoNotOptimize(detector->detect(*frame, kHumanCrop));
}
BENCHMARK(BM_HumanModeCrop)->Unit(benchmark::kMillisecond)->UseRealTime();

// The crop and colour conversion without inference, on the same picture and rectangle as
// BM_CarModeCrop, so the two times can be compared; this one is reported in microseconds.
void BM_CarCropToRgb(benchmark::State& state) {
    const auto frame = presetFrame("dog.jpg");
    if (!frame) {
        state.SkipWithError("no dog.jpg");
        return;
    }
    for (auto _ : state) benchmark::DoNotOptimize(vision::cropToRgb(*frame, kCarCrop));
}
BENCHMARK(BM_CarCropToRgb)->Unit(benchmark::kMicrosecond);

}  // namespace
