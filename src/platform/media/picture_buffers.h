#pragma once
// Where a decoder's pictures live. FFmpeg's own buffers are cleared by hand when first made, while
// the lock every decoding thread waits on is held: the first few dozen pictures of a movie are made
// one at a time (a 4K picture is 12 MB) and hold back the whole start of a decode. These are pages
// mapped whole from the kernel, which come cleared, made on the decoding threads themselves; like
// FFmpeg's, they are kept in a pool and reused. Internal to this folder.
extern "C" {
#include <libavcodec/avcodec.h>
}

namespace media::av {

// Makes `ctx` take its pictures from these buffers; call before avcodec_open2. Formats they do not
// serve (palettes, hardware frames, packed RGB) and decoders that cannot take outside buffers keep
// FFmpeg's own.
void usePictureBuffers(AVCodecContext* ctx);
// Frees a codec context, and its picture buffers' bookkeeping when it has any; pictures still held
// stay valid until they are released.
void freeCodecContext(AVCodecContext* ctx);

}  // namespace media::av
