// A webcam's MJPEG frame to the NV12 frame the system reads, beside what libjpeg-turbo alone takes
// to decode the same frame: to its native planes (Y, Cb, Cr at the file's sampling, no colour
// conversion, no upsampling) and to RGB. The conversion's own cost is the gap to the planes.
#include <benchmark/benchmark.h>

#include <jpeglib.h>

#include <vector>

#include "fakes/capture/colour_chart.h"
#include "platform/capture/mjpeg.h"

namespace {

constexpr int kW = 1280, kH = 720;

image::JpegChroma chromaOf(const benchmark::State& state) {
    return state.range(0) == 422 ? image::JpegChroma::halfWidth : image::JpegChroma::half;
}

void BM_MjpegToNv12(benchmark::State& state) {
    const auto jpeg = capture::colourChartJpeg(kW, kH, chromaOf(state));
    for (auto _ : state) benchmark::DoNotOptimize(capture::mjpegToNv12(jpeg.data(), jpeg.size(), 0, {}));
}
BENCHMARK(BM_MjpegToNv12)->Arg(422)->Arg(420)->Unit(benchmark::kMicrosecond);

// Valid input only: the library's own error handling (which ends the program) is enough here.
struct Decoder {
    jpeg_decompress_struct cinfo;
    jpeg_error_mgr errors;
    explicit Decoder(const image::Bytes& jpeg) {
        cinfo.err = jpeg_std_error(&errors);
        jpeg_create_decompress(&cinfo);
        jpeg_mem_src(&cinfo, jpeg.data(), static_cast<unsigned long>(jpeg.size()));
        jpeg_read_header(&cinfo, TRUE);
    }
    ~Decoder() { jpeg_destroy_decompress(&cinfo); }
};

void BM_BareJpegToPlanes(benchmark::State& state) {
    const auto jpeg = capture::colourChartJpeg(kW, kH, chromaOf(state));
    const int chromaRows = state.range(0) == 422 ? kH : kH / 2;
    std::vector<uint8_t> y(kW * kH), cb(kW / 2 * chromaRows), cr(kW / 2 * chromaRows);
    for (auto _ : state) {
        Decoder d(jpeg);
        d.cinfo.raw_data_out = TRUE;
        jpeg_start_decompress(&d.cinfo);
        const int lumaStep = d.cinfo.max_v_samp_factor * DCTSIZE, chromaStep = DCTSIZE;
        std::vector<JSAMPROW> rows[3] = {std::vector<JSAMPROW>(lumaStep), std::vector<JSAMPROW>(chromaStep),
                                         std::vector<JSAMPROW>(chromaStep)};
        for (int band = 0; d.cinfo.output_scanline < d.cinfo.output_height; ++band) {
            for (int i = 0; i < lumaStep; ++i) rows[0][i] = y.data() + (band * lumaStep + i) * kW;
            for (int i = 0; i < chromaStep; ++i) {
                rows[1][i] = cb.data() + (band * chromaStep + i) * (kW / 2);
                rows[2][i] = cr.data() + (band * chromaStep + i) * (kW / 2);
            }
            JSAMPARRAY planes[3] = {rows[0].data(), rows[1].data(), rows[2].data()};
            jpeg_read_raw_data(&d.cinfo, planes, lumaStep);
        }
        jpeg_finish_decompress(&d.cinfo);
        benchmark::DoNotOptimize(y.data());
    }
}
BENCHMARK(BM_BareJpegToPlanes)->Arg(422)->Arg(420)->Unit(benchmark::kMicrosecond);

void BM_BareJpegToRgb(benchmark::State& state) {
    const auto jpeg = capture::colourChartJpeg(kW, kH, chromaOf(state));
    std::vector<uint8_t> rgb(kW * kH * 3);
    for (auto _ : state) {
        Decoder d(jpeg);
        jpeg_start_decompress(&d.cinfo);
        while (d.cinfo.output_scanline < d.cinfo.output_height) {
            JSAMPROW row = rgb.data() + d.cinfo.output_scanline * kW * 3;
            jpeg_read_scanlines(&d.cinfo, &row, 1);
        }
        jpeg_finish_decompress(&d.cinfo);
        benchmark::DoNotOptimize(rgb.data());
    }
}
BENCHMARK(BM_BareJpegToRgb)->Arg(422)->Arg(420)->Unit(benchmark::kMicrosecond);

}  // namespace
