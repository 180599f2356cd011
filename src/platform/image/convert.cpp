/*
 * Converts between frames with a full-size luma plane plus a half-size plane of Cb,Cr pairs, and
 * BGRA pictures, using BT.601 weights. levels() describes the code range for both directions.
 * toBgra() works in integers, with tables built from rgbFactors(), while toNv12() computes in
 * floating point. Both check their input before reading a pixel and report the first problem found
 * as text.
 */
#include "platform/image/convert.h"

#include <algorithm>
#include <cmath>
#include <cstdint>

#include "platform/core/error_out.h"

namespace image {

namespace {

// BT.601 luma weights.
constexpr double kKr = 0.299, kKb = 0.114, kKg = 1.0 - kKr - kKb;

// A luma code becomes (code - yOffset) * yScale. In the narrower range, code 235 gives (235 - 16)
// * 255 / 219 = 255.
struct Levels {
    int yOffset;     // code of black
    double yScale;   // full-range units per luma code step
    double cScale;   // full-range units per chroma code step
};

Levels levels(YuvRange range) {
    if (range == YuvRange::full) return {0, 1.0, 1.0};
    // Luma spans 219 steps, from 16 to 235, and chroma 224 steps centred on 128.
    return {16, 255.0 / 219.0, 255.0 / 224.0};
}

uint8_t clamp8(int v) { return static_cast<uint8_t>(std::clamp(v, 0, 255)); }

std::string sizeText(int w, int h) { return std::to_string(w) + " x " + std::to_string(h); }

}  // namespace

// Factors are scaled by 2 to the power fractionBits. With 16 bits and full range, red's Cr factor
// of 1.402 becomes 91881.
RgbFactors rgbFactors(YuvRange range, int fractionBits) {
    const Levels lv = levels(range);
    const double one = std::ldexp(1.0, fractionBits);
    auto fixed = [&](double v) { return static_cast<int>(std::lround(v * lv.cScale * one)); };
    // The two green factors come from solving the luma sum for green. They are returned positive,
    // so the caller has to subtract them.
    return {static_cast<int>(std::lround(lv.yScale * one)), lv.yOffset, fixed(2 * (1 - kKr)),
            fixed(2 * (1 - kKb) * kKb / kKg), fixed(2 * (1 - kKr) * kKr / kKg), fixed(2 * (1 - kKb))};
}

// An empty string means the frame is usable. The order matters: the size and row lengths are
// checked before they are cast to size_t and multiplied for the plane checks.
std::string frameProblem(const Frame& f) {
    if (!f.hasPixels()) return "the frame has no pixels";
    const int w = f.width(), h = f.height();
    if (w <= 0 || h <= 0) return "the frame size " + sizeText(w, h) + " is empty";
    if (f.lumaRowBytes() < w)
        return "the luma row length " + std::to_string(f.lumaRowBytes()) + " is shorter than the width " +
               std::to_string(w);
    if (f.chromaRowBytes() < 2 * static_cast<int64_t>(f.chromaWidth()))
        return "the chroma row length " + std::to_string(f.chromaRowBytes()) + " is shorter than its " +
               std::to_string(2 * static_cast<int64_t>(f.chromaWidth())) + " bytes of Cb,Cr pairs";
    if (f.lumaBytes() < static_cast<size_t>(f.lumaRowBytes()) * static_cast<size_t>(h))
        return "the luma plane is shorter than its rows";
    if (f.chromaBytes() < static_cast<size_t>(f.chromaRowBytes()) * static_cast<size_t>(f.chromaHeight()))
        return "the chroma plane is shorter than its rows";
    return {};
}

std::string frameProblem(const Frame& f, int width, int height) {
    // The frame's own faults are reported before a size mismatch.
    if (std::string p = frameProblem(f); !p.empty()) return p;
    if (f.width() != width || f.height() != height)
        return "the frame is " + sizeText(f.width(), f.height()) + ", expected " + sizeText(width, height);
    return {};
}

// Reuses out's buffer when it already has the right size, so converting a run of equal frames
// allocates once. On failure out is left unchanged.
bool toBgra(const Frame& frame, YuvRange range, BgraImage& out, std::string* error) {
    if (std::string p = frameProblem(frame); !p.empty()) {
        core::setError(error, p);
        return false;
    }
    const int w = frame.width(), h = frame.height();
    // A reused picture keeps its own row length, so the writes below go through row() and leave
    // any padding alone.
    if (out.width != w || out.height != h || !out.valid()) {
        auto fresh = BgraImage::make(w, h);
        if (!fresh) {
            core::setError(error, "the frame size " + sizeText(w, h) + " is too large");
            return false;
        }
        out = std::move(*fresh);
    }
    out.time = frame.time();

    // Fixed point, 16 fraction bits, in per-code tables: one lookup per sample instead of a
    // multiplication.
    const RgbFactors k = rgbFactors(range, 16);
    int yTab[256], rCr[256], gCb[256], gCr[256], bCb[256];
    for (int v = 0; v < 256; ++v) {
        // 32768 is half of 65536, so the later shift by 16 rounds to nearest. It is added only
        // here, since each channel sum includes exactly one yTab entry.
        yTab[v] = k.y * (v - k.yOffset) + 32768;
        // Chroma code 128 means no colour, so a grey pixel gets 0 from all four chroma tables.
        rCr[v] = k.rCr * (v - 128);
        gCb[v] = -k.gCb * (v - 128);
        gCr[v] = -k.gCr * (v - 128);
        bCb[v] = k.bCb * (v - 128);
    }
    for (int y = 0; y < h; ++y) {
        const uint8_t* yRow = frame.luma() + static_cast<size_t>(frame.lumaRowBytes()) * y;
        // Two picture rows share one chroma row: rows 0 and 1 use row 0, rows 2 and 3 use row 1.
        const uint8_t* cRow = frame.chroma() + static_cast<size_t>(frame.chromaRowBytes()) * (y / 2);
        uint8_t* o = out.row(y);
        for (int x = 0; x < w; x += 2) {
            // x is even, so it is also the byte offset of the pair: Cb at x, Cr at x + 1.
            const int r = rCr[cRow[x + 1]], g = gCb[cRow[x]] + gCr[cRow[x + 1]], b = bCb[cRow[x]];
            const int l0 = yTab[yRow[x]];
            uint8_t* px = o + 4 * x;
            px[0] = clamp8((l0 + b) >> 16);
            px[1] = clamp8((l0 + g) >> 16);
            // The sum can leave the byte range: full-range luma 255 with Cr 255 gives about 433,
            // which is clamped to 255.
            px[2] = clamp8((l0 + r) >> 16);
            px[3] = 255;
            if (x + 1 == w) break;  // an odd width: the last pair covers one pixel
            const int l1 = yTab[yRow[x + 1]];
            px[4] = clamp8((l1 + b) >> 16);
            px[5] = clamp8((l1 + g) >> 16);
            px[6] = clamp8((l1 + r) >> 16);
            px[7] = 255;
        }
    }
    return true;
}

std::optional<BgraImage> toBgra(const Frame& frame, YuvRange range, std::string* error) {
    BgraImage out;
    if (!toBgra(frame, range, out, error)) return std::nullopt;
    return out;
}

// Returns null with the error set for a picture it cannot convert. Each 2 x 2 block shares one
// Cb,Cr pair, so both sides must be even.
FramePtr toNv12(const BgraImage& img, YuvRange range, std::string* error) {
    if (img.width <= 0 || img.height <= 0) {
        core::setError(error, "the picture is empty");
        return nullptr;
    }
    if (img.width % 2 != 0 || img.height % 2 != 0) {
        core::setError(error, "the picture size " + sizeText(img.width, img.height) + " is not an even size");
        return nullptr;
    }
    if (img.rowBytes % 4 != 0) {
        core::setError(error, "the row length " + std::to_string(img.rowBytes) + " is not a whole number of pixels");
        return nullptr;
    }
    if (img.rowBytes < img.width * 4) {
        core::setError(error, "the row length " + std::to_string(img.rowBytes) + " is shorter than " +
                            std::to_string(img.width) + " pixels");
        return nullptr;
    }
    if (!img.valid()) {
        core::setError(error, "the pixel buffer is shorter than its rows");
        return nullptr;
    }
    const int w = img.width, h = img.height;
    const Levels lv = levels(range);
    const double yGain = 1.0 / lv.yScale, cGain = 1.0 / lv.cScale;
    // These undo the factors in rgbFactors(): a colour difference is divided by 1.772 for Cb or
    // 1.402 for Cr, then scaled to the range's code steps.
    const double cbGain = cGain / (2 * (1 - kKb)), crGain = cGain / (2 * (1 - kKr));
    // A chroma row holds w / 2 pairs of 2 bytes, so it is also w bytes long, and there are h / 2
    // such rows.
    std::vector<uint8_t> luma(static_cast<size_t>(w) * h), chroma(static_cast<size_t>(w) * (h / 2));

    for (int y = 0; y < h; y += 2) {
        const uint8_t* rows[2] = {img.row(y), img.row(y + 1)};
        uint8_t* yOut[2] = {luma.data() + static_cast<size_t>(w) * y, luma.data() + static_cast<size_t>(w) * (y + 1)};
        uint8_t* cOut = chroma.data() + static_cast<size_t>(w) * (y / 2);
        for (int x = 0; x < w; x += 2) {
            double sumB = 0, sumR = 0, sumY = 0;
            for (int dy = 0; dy < 2; ++dy) {
                for (int dx = 0; dx < 2; ++dx) {
                    const uint8_t* px = rows[dy] + 4 * (x + dx);
                    const double yf = kKr * px[2] + kKg * px[1] + kKb * px[0];
                    // White has yf 255, which is stored as 255 in full range and as 16 + 219 = 235
                    // in the narrower one.
                    yOut[dy][x + dx] = clamp8(static_cast<int>(std::lround(lv.yOffset + yf * yGain)));
                    sumB += px[0];
                    sumR += px[2];
                    sumY += yf;
                }
            }
            // Dividing the summed difference by 4 gives the block's mean. Pure blue in full range
            // comes to about 255.5, so the clamp is needed to stay within a byte.
            cOut[x] = clamp8(static_cast<int>(std::lround(128 + (sumB - sumY) / 4 * cbGain)));
            cOut[x + 1] = clamp8(static_cast<int>(std::lround(128 + (sumR - sumY) / 4 * crGain)));
        }
    }
    // Both row lengths are w because the planes were built without padding.
    return Frame::nv12(w, h, std::move(luma), w, std::move(chroma), w, img.time);
}

}  // namespace image
