#pragma once
// Moving 8-bit YUV samples between video range (16-235 luma, 16-240 chroma) and full range, each
// sample rounded to the nearest level. Vectorised: these run over every sample of every frame.
#include <cstdint>

namespace media::av {

struct RangeMap {
    float lumaScale, lumaOffset, chromaScale, chromaOffset;
    static RangeMap make(bool toFull);
};

// `count` samples of one kind, with that kind's scale and offset of a RangeMap.
void mapSamples(const uint8_t* in, uint8_t* out, int count, float scale, float offset);
// Two chroma planes interleaved into one (NV12's U, V pairs), mapped on the way when `m` is given.
void interleaveChroma(const RangeMap* m, const uint8_t* u, const uint8_t* v, uint8_t* out, int pairs);

}  // namespace media::av
