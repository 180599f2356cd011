#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <ostream>
#include <random>
#include <vector>

#include "platform/media/av_support.h"

extern "C" {
#include <libavutil/imgutils.h>
}

namespace {

using media::av::FramePtr;
using media::av::Scaler;

// The picture's samples, without the rows' padding (what lies there is nobody's business).
struct Nv12 {
    std::vector<uint8_t> luma, chroma;
    bool operator==(const Nv12&) const = default;
};
void PrintTo(const Nv12& p, std::ostream* os) {
    *os << p.luma.size() << " luma and " << p.chroma.size() << " chroma samples";
}

// A random 4:2:0 picture with padded rows, tagged with `format`; the alpha plane (for the
// format with one) is opaque.
FramePtr randomPicture(AVPixelFormat format, int width, int height, bool fullRange, uint32_t seed) {
    FramePtr f(av_frame_alloc());
    f->format = format;
    f->width = width;
    f->height = height;
    f->color_range = fullRange ? AVCOL_RANGE_JPEG : AVCOL_RANGE_MPEG;
    if (av_frame_get_buffer(f.get(), 64) < 0) return nullptr;
    std::mt19937 rng(seed);
    for (int p = 0; p < 4 && f->data[p]; ++p) {
        const int rows = p == 1 || p == 2 ? height / 2 : height;
        for (int y = 0; y < rows; ++y)
            for (int x = 0; x < f->linesize[p]; ++x)
                f->data[p][y * f->linesize[p] + x] = p == 3 ? 255 : uint8_t(rng());
    }
    return f;
}

Nv12 toNv12(Scaler& scaler, const AVFrame* f, bool fullRange) {
    const int stride = (f->width + 63) & ~63;
    Nv12 out{std::vector<uint8_t>(size_t(stride) * f->height, 7),
             std::vector<uint8_t>(size_t(stride) * (f->height / 2), 7)};
    uint8_t* planes[2] = {out.luma.data(), out.chroma.data()};
    const int strides[2] = {stride, stride};
    std::string error;
    EXPECT_TRUE(scaler.convert(f, AV_PIX_FMT_NV12, fullRange, planes, strides, error)) << error;
    Nv12 picture;
    for (int y = 0; y < f->height; ++y) {
        const auto row = out.luma.begin() + ptrdiff_t(y) * stride;
        picture.luma.insert(picture.luma.end(), row, row + f->width);
        if (y < f->height / 2) {
            const auto c = out.chroma.begin() + ptrdiff_t(y) * stride;
            picture.chroma.insert(picture.chroma.end(), c, c + f->width);
        }
    }
    return picture;
}

// Planar 4:2:0 pictures take a shortcut to NV12; it must give what the general conversion gives
// (the same samples with an alpha plane beside them go the general way), range changes included.
TEST(ScalerTest, PlanarPicturesBecomeTheSameNv12AsByTheGeneralConversion) {
    struct Case {
        int width, height;
        bool sourceFull, wantFull;
    };
    const Case cases[] = {
        {64, 32, false, true}, {64, 32, false, false}, {64, 32, true, false}, {64, 32, true, true},
        {1280, 720, false, true}, {70, 10, false, true}, {70, 10, true, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.width << "x" << c.height << " " << c.sourceFull << "->" << c.wantFull);
        FramePtr planar = randomPicture(AV_PIX_FMT_YUV420P, c.width, c.height, c.sourceFull, 5);
        FramePtr withAlpha = randomPicture(AV_PIX_FMT_YUVA420P, c.width, c.height, c.sourceFull, 5);
        ASSERT_TRUE(planar && withAlpha);
        for (int p = 0; p < 3; ++p) ASSERT_EQ(planar->linesize[p], withAlpha->linesize[p]);
        Scaler fast, general;
        const Nv12 a = toNv12(fast, planar.get(), c.wantFull);
        const Nv12 b = toNv12(general, withAlpha.get(), c.wantFull);
        EXPECT_EQ(a, b);
    }
}

// Every sample value changes range to the nearest level of the exact affine map, on the planar
// shortcut and on the general way alike.
TEST(ScalerTest, RangeChangesRoundEverySampleValueToTheNearestLevel) {
    for (const bool toFull : {true, false}) {
        for (const AVPixelFormat format : {AV_PIX_FMT_YUV420P, AV_PIX_FMT_YUVA420P}) {
            SCOPED_TRACE(testing::Message() << (toFull ? "to full" : "to video") << " from "
                                            << av_get_pix_fmt_name(format));
            // 512 x 2: each luma row and the chroma planes hold every value 0-255 (twice across).
            FramePtr f = randomPicture(format, 512, 2, !toFull, 1);
            ASSERT_TRUE(f);
            for (int y = 0; y < 2; ++y)
                for (int x = 0; x < 512; ++x) f->data[0][y * f->linesize[0] + x] = uint8_t(x);
            for (int x = 0; x < 256; ++x) f->data[1][x] = f->data[2][x] = uint8_t(x);
            Scaler scaler;
            const Nv12 out = toNv12(scaler, f.get(), toFull);
            for (int v = 0; v < 256; ++v) {
                const double l = toFull ? (v - 16) * 255.0 / 219 : 16 + v * 219.0 / 255;
                const double c = toFull ? 128 + (v - 128) * 255.0 / 224 : 128 + (v - 128) * 224.0 / 255;
                const auto level = [](double x) { return int(std::clamp(std::lround(x), 0L, 255L)); };
                EXPECT_EQ(out.luma[size_t(v)], level(l)) << "luma " << v;
                EXPECT_EQ(out.chroma[size_t(2 * v)], level(c)) << "U " << v;
                EXPECT_EQ(out.chroma[size_t(2 * v + 1)], level(c)) << "V " << v;
            }
        }
    }
}

}  // namespace
