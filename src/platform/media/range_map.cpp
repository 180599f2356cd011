#include "platform/media/range_map.h"

#include "platform/image/pixel_loop.h"

namespace media::av {

RangeMap RangeMap::make(bool toFull) {
    // The affine maps' exact results lie at least 1/255 of a level away from a half, except one
    // chroma sample at exactly a half (16 -> 0.5); the small bias rounds that one up too.
    constexpr float bias = 0.5f + 1.0f / 1024;
    if (toFull) {
        return {255.0f / 219, -16 * 255.0f / 219 + bias, 255.0f / 224, 128 - 128 * 255.0f / 224 + bias};
    }
    return {219.0f / 255, 16 + bias, 224.0f / 255, 128 - 128 * 224.0f / 255 + bias};
}

namespace {
inline uint8_t affine(uint8_t s, float scale, float offset) {
    float f = float(s) * scale + offset;
    f = f < 0 ? 0 : f;
    f = f > 255 ? 255 : f;
    return uint8_t(int(f));  // f >= 0, so this is the floor
}
}  // namespace

QUORVEX_PIXEL_LOOP void mapSamples(const uint8_t* in, uint8_t* out, int count, float scale, float offset) {
    for (int i = 0; i < count; ++i) out[i] = affine(in[i], scale, offset);
}

QUORVEX_PIXEL_LOOP void interleaveChroma(const RangeMap* m, const uint8_t* u, const uint8_t* v, uint8_t* out,
                                         int pairs) {
    if (!m) {
        for (int i = 0; i < pairs; ++i) {
            out[2 * i] = u[i];
            out[2 * i + 1] = v[i];
        }
        return;
    }
    const float scale = m->chromaScale, offset = m->chromaOffset;
    for (int i = 0; i < pairs; ++i) {
        out[2 * i] = affine(u[i], scale, offset);
        out[2 * i + 1] = affine(v[i], scale, offset);
    }
}

}  // namespace media::av
