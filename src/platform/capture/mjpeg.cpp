#include "platform/capture/mjpeg.h"

#include <algorithm>
#include <memory>
#include <vector>

#include <jpeglib.h>

#include "platform/image/codec.h"
#include "platform/image/convert.h"
#include "platform/image/jpeg_errors.h"
#include "platform/image/pixel_loop.h"
#include "platform/image/plane_pool.h"
#include "platform/media/range_map.h"

namespace capture {
namespace {

// One NV12 chroma row from two rows of 4:2:2 Cb and Cr: the mean of each vertical pair, half up.
QUORVEX_PIXEL_LOOP void interleaveRowPairs(const uint8_t* u0, const uint8_t* u1, const uint8_t* v0,
                                           const uint8_t* v1, uint8_t* out, int pairs) {
    for (int i = 0; i < pairs; ++i) {
        out[2 * i] = static_cast<uint8_t>((u0[i] + u1[i] + 1) >> 1);
        out[2 * i + 1] = static_cast<uint8_t>((v0[i] + v1[i] + 1) >> 1);
    }
}

// A JPEG decoded to its own planes. Everything the decoding steps touch lives here, so the
// functions that hold libjpeg's setjmp hold no C++ objects.
struct PlanesJob {
    jpeg_decompress_struct cinfo;
    image::JpegErrors errors;
    uint8_t* luma = nullptr;  // the frame's planes
    int lumaRowBytes = 0;
    uint8_t* chroma = nullptr;
    int chromaRowBytes = 0;
    uint8_t* cb = nullptr;  // one band of Cb and of Cr at the file's sampling, DCTSIZE rows each
    uint8_t* cr = nullptr;
    int bandRowBytes = 0;
    uint8_t* spill = nullptr;  // a row for the luma the picture does not show (padding to whole blocks)
};

// Chroma at half width and full or half height (4:2:2 and 4:2:0, what webcams send) comes out
// of the decoder ready for NV12 or one row-pair mean away from it.
bool hasWebcamLayout(const jpeg_decompress_struct& c) {
    if (c.jpeg_color_space != JCS_YCbCr || c.num_components != 3) return false;
    const jpeg_component_info* k = c.comp_info;
    const bool chromaOnce = k[1].h_samp_factor == 1 && k[1].v_samp_factor == 1 && k[2].h_samp_factor == 1 &&
                            k[2].v_samp_factor == 1;
    return chromaOnce && k[0].h_samp_factor == 2 && (k[0].v_samp_factor == 1 || k[0].v_samp_factor == 2);
}

bool decodePlanes(PlanesJob* job) {
    jpeg_decompress_struct& c = job->cinfo;
    if (setjmp(job->errors.jump)) {
        jpeg_destroy_decompress(&c);
        return false;
    }
    c.raw_data_out = TRUE;
    jpeg_start_decompress(&c);
    const int height = static_cast<int>(c.output_height), width = static_cast<int>(c.output_width);
    const int lumaBand = c.max_v_samp_factor * DCTSIZE;
    const bool halfHeight = c.max_v_samp_factor == 2;  // 4:2:0, else 4:2:2
    JSAMPROW lumaRows[2 * DCTSIZE], cbRows[DCTSIZE], crRows[DCTSIZE];
    for (int i = 0; i < DCTSIZE; ++i) {
        cbRows[i] = job->cb + i * job->bandRowBytes;
        crRows[i] = job->cr + i * job->bandRowBytes;
    }
    JSAMPARRAY planes[3] = {lumaRows, cbRows, crRows};
    while (c.output_scanline < c.output_height) {
        const int top = static_cast<int>(c.output_scanline);
        for (int i = 0; i < lumaBand; ++i)
            lumaRows[i] = top + i < height ? job->luma + static_cast<size_t>(top + i) * job->lumaRowBytes : job->spill;
        // Memory input never suspends; if it did, finishing short of the last row is an error.
        if (jpeg_read_raw_data(&c, planes, static_cast<JDIMENSION>(lumaBand)) == 0) break;
        // The band's chroma rows, as NV12 rows: 4:2:0 gives one per row, 4:2:2 one per pair.
        const int chromaTop = top / 2, rows = std::min(DCTSIZE / (halfHeight ? 1 : 2), (height - top) / 2);
        for (int i = 0; i < rows; ++i) {
            uint8_t* out = job->chroma + static_cast<size_t>(chromaTop + i) * job->chromaRowBytes;
            if (halfHeight)
                media::av::interleaveChroma(nullptr, cbRows[i], crRows[i], out, width / 2);
            else
                interleaveRowPairs(cbRows[2 * i], cbRows[2 * i + 1], crRows[2 * i], crRows[2 * i + 1], out, width / 2);
        }
    }
    jpeg_finish_decompress(&c);
    jpeg_destroy_decompress(&c);
    return true;
}

std::string sizeProblem(int width, int height) {
    if (!image::isPictureSize(width, height)) return "the JPEG picture is too large";
    if (width % 2 == 0 && height % 2 == 0) return {};
    return "the picture size " + std::to_string(width) + " x " + std::to_string(height) + " is not an even size";
}

// Any other layout (grey, full chroma, other colour spaces) through a picture, as the library
// converts it.
image::FramePtr throughPicture(const uint8_t* data, size_t size, double time, image::FrameMetadata metadata,
                               std::string* error) {
    auto picture = image::decodeJpeg(image::Bytes(data, data + size), error);
    if (!picture) return nullptr;
    const auto frame = image::toNv12(*picture, image::YuvRange::full, error);
    return frame ? image::Frame::retimed(*frame, time, metadata) : nullptr;
}

image::FramePtr decodeFrame(const uint8_t* data, size_t size, double time, image::FrameMetadata metadata,
                            std::string& why) {
    auto job = std::make_unique<PlanesJob>();
    if (!image::readJpegHeader(job->cinfo, job->errors, data, size)) {
        why = std::string("not a readable JPEG picture: ") + job->errors.message;
        return nullptr;
    }
    jpeg_decompress_struct& c = job->cinfo;
    if (!hasWebcamLayout(c)) {
        jpeg_destroy_decompress(&c);
        return throughPicture(data, size, time, metadata, &why);
    }
    const int width = static_cast<int>(c.image_width), height = static_cast<int>(c.image_height);
    why = sizeProblem(width, height);
    if (!why.empty()) {
        jpeg_destroy_decompress(&c);
        return nullptr;
    }
    // The decoder writes whole blocks: rows as long as the luma's blocks, chroma bands likewise.
    job->lumaRowBytes = static_cast<int>(c.comp_info[0].width_in_blocks) * DCTSIZE;
    job->chromaRowBytes = width;
    job->bandRowBytes = static_cast<int>(c.comp_info[1].width_in_blocks) * DCTSIZE;
    // Planes of a picture that is gone come back for the next one; each is overwritten whole.
    static image::PlanePool pool(8);
    auto luma = pool.take(static_cast<size_t>(job->lumaRowBytes) * height);
    auto chroma = pool.take(static_cast<size_t>(job->chromaRowBytes) * (height / 2));
    std::vector<uint8_t> scratch(static_cast<size_t>(job->bandRowBytes) * 2 * DCTSIZE + job->lumaRowBytes);
    job->luma = luma->data();
    job->chroma = chroma->data();
    job->cb = scratch.data();
    job->cr = job->cb + job->bandRowBytes * DCTSIZE;
    job->spill = job->cr + job->bandRowBytes * DCTSIZE;
    if (!decodePlanes(job.get())) {
        why = std::string("damaged JPEG data: ") + job->errors.message;
        return nullptr;
    }
    if (job->errors.truncated) {
        why = "the JPEG data is truncated";
        return nullptr;
    }
    return image::Frame::nv12(width, height, std::move(luma), job->lumaRowBytes, std::move(chroma),
                              job->chromaRowBytes, time, metadata);
}

}  // namespace

image::FramePtr mjpegToNv12(const uint8_t* data, size_t size, double time, image::FrameMetadata metadata,
                            std::string* error) {
    std::string why;
    auto frame = size > 0 ? decodeFrame(data, size, time, metadata, why) : nullptr;
    if (size == 0) why = "the JPEG data is empty";
    if (!frame && error) *error = why;
    return frame;
}

}  // namespace capture
