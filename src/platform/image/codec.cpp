/*
 * Encodes and decodes JPEG through libjpeg and PNG through libpng's simplified API. JPEG errors
 * come back by a long jump, so the library's encoding and scanline calls sit in runEncode() and
 * runDecode(), which hold no locals with destructors, while their callers own the buffers and
 * strings. decodeJpeg() reads the header first, makes a picture of that size and then has
 * runDecode() fill its rows. The PNG functions get failures as return values, with the text in
 * png.message.
 */
#include "platform/image/codec.h"

#include <algorithm>
#include <csetjmp>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>

#include <jpeglib.h>
#include <png.h>

#include "platform/core/error_out.h"
#include "platform/image/exif.h"
#include "platform/image/jpeg_errors.h"

namespace image {

namespace {

// State for one encode, kept outside runEncode()'s frame so that it can be read after a long jump.
// The image and app1 are borrowed and must outlive the call.
struct JpegEncodeJob {
    jpeg_compress_struct cinfo;
    JpegErrors errors;
    const BgraImage* image;
    int quality;
    JpegChroma chroma;
    const uint8_t* app1;
    size_t app1Size;
    unsigned char* out = nullptr;
    unsigned long outSize = 0;
};

bool runEncode(JpegEncodeJob* job) {
    jpeg_compress_struct& c = job->cinfo;
    // The error handler goes in before the compressor is created, since creation can itself report
    // an error.
    installJpegErrors(reinterpret_cast<j_common_ptr>(&c), job->errors);
    // Reached a second time, with a non-zero value, when the library reports a fatal error. The
    // jump point has to be set before the first call that can fail.
    if (setjmp(job->errors.jump)) {
        jpeg_destroy_compress(&c);
        return false;
    }
    jpeg_create_compress(&c);
    // Given a null pointer and size 0, the library allocates the output with malloc and enlarges
    // it as needed.
    jpeg_mem_dest(&c, &job->out, &job->outSize);
    c.image_width = JDIMENSION(job->image->width);
    c.image_height = JDIMENSION(job->image->height);
    c.input_components = 4;
    c.in_color_space = JCS_EXT_BGRA;
    // The defaults depend on the input colour space, so that is set above. They also reset quality
    // and sampling, so those must follow.
    jpeg_set_defaults(&c);
    jpeg_set_quality(&c, job->quality, TRUE);
    if (job->chroma == JpegChroma::none) {
        jpeg_set_colorspace(&c, JCS_GRAYSCALE);
    } else {
        // Luma factors relative to chroma's 1 x 1: half gives 2 x 2, halfWidth 2 x 1 and full 1 x
        // 1.
        c.comp_info[0].h_samp_factor = job->chroma == JpegChroma::full ? 1 : 2;
        c.comp_info[0].v_samp_factor = job->chroma == JpegChroma::half ? 2 : 1;
    }
    // With a description, the Exif block comes first and stands in for the JFIF header.
    if (job->app1) c.write_JFIF_header = FALSE;
    jpeg_start_compress(&c, TRUE);
    // Extra markers are accepted only after the start call and before the first scanline.
    if (job->app1) jpeg_write_marker(&c, JPEG_APP0 + 1, job->app1, static_cast<unsigned>(job->app1Size));
    while (c.next_scanline < c.image_height) {
        // The cast is needed because libjpeg's row type is not const, though compression only
        // reads the row. Going through row() steps over any padding.
        JSAMPROW row = const_cast<JSAMPROW>(job->image->row(static_cast<int>(c.next_scanline)));
        jpeg_write_scanlines(&c, &row, 1);
    }
    // Finishing flushes the last bytes and stores the final buffer and size in the job, so it must
    // come before the destroy call.
    jpeg_finish_compress(&c);
    jpeg_destroy_compress(&c);
    return true;
}

// By the time runDecode() gets this, cinfo has its header read and image points to a picture of
// the header's size.
struct JpegDecodeJob {
    jpeg_decompress_struct cinfo;
    JpegErrors errors;
    BgraImage* image = nullptr;
};

bool runDecode(JpegDecodeJob* job) {
    jpeg_decompress_struct& c = job->cinfo;
    // Decoding needs its own jump point: one set in a function that has already returned cannot be
    // jumped to.
    if (setjmp(job->errors.jump)) {
        jpeg_destroy_decompress(&c);
        return false;
    }
    // The output format can be chosen only after the header is read and before decompression
    // starts.
    c.out_color_space = JCS_EXT_BGRA;
    jpeg_start_decompress(&c);
    while (c.output_scanline < c.output_height) {
        JSAMPROW row = job->image->row(static_cast<int>(c.output_scanline));
        jpeg_read_scanlines(&c, &row, 1);
    }
    jpeg_finish_decompress(&c);
    jpeg_destroy_decompress(&c);
    return true;
}

// Returns an empty string for a usable picture. The narrower tests come first to give a more exact
// message: a width of 10 with rows of 42 bytes is reported as a bad row length.
std::string pictureProblem(const BgraImage& img) {
    if (img.width <= 0 || img.height <= 0) return "the picture is empty";
    if (img.rowBytes % 4 != 0) return "the row length " + std::to_string(img.rowBytes) + " is not a whole number of pixels";
    if (!img.valid()) return "the picture's rows do not fit its pixel buffer";
    return {};
}

}  // namespace

std::optional<Bytes> encodeJpeg(const BgraImage& image, int quality, const std::string& description,
                                std::string* error, JpegChroma chroma) {
    if (std::string p = pictureProblem(image); !p.empty()) {
        core::setError(error, p);
        return std::nullopt;
    }
    std::optional<std::vector<uint8_t>> app1;
    if (!description.empty()) {
        app1 = exif::descriptionBlock(description);
        if (!app1) {
            core::setError(error, "the description is too long for a JPEG file");
            return std::nullopt;
        }
    }
    auto job = std::make_unique<JpegEncodeJob>();
    job->image = &image;
    job->quality = std::clamp(quality, 1, 100);
    job->chroma = chroma;
    // A null pointer tells runEncode() to write no Exif block and keep the usual JFIF header.
    job->app1 = app1 ? app1->data() : nullptr;
    job->app1Size = app1 ? app1->size() : 0;
    const bool ok = runEncode(job.get());
    std::optional<Bytes> out;
    // The bytes are copied into a vector because the library's own buffer came from malloc and has
    // to go back through free.
    if (ok) out.emplace(job->out, job->out + job->outSize);
    else core::setError(error, std::string("JPEG encoding failed: ") + job->errors.message);
    std::free(job->out);
    return out;
}

std::optional<BgraImage> decodeJpeg(const Bytes& data, std::string* error) {
    if (data.empty()) {
        core::setError(error, "the JPEG data is empty");
        return std::nullopt;
    }
    auto job = std::make_unique<JpegDecodeJob>();
    if (!readJpegHeader(job->cinfo, job->errors, data.data(), data.size())) {
        core::setError(error, std::string("not a readable JPEG picture: ") + job->errors.message);
        return std::nullopt;
    }
    auto img = BgraImage::make(static_cast<int>(job->cinfo.image_width), static_cast<int>(job->cinfo.image_height));
    if (!img) {
        // runDecode(), which otherwise releases the decompressor, is not reached on this path.
        jpeg_destroy_decompress(&job->cinfo);
        core::setError(error, "the JPEG picture is too large");
        return std::nullopt;
    }
    job->image = &*img;
    if (!runDecode(job.get())) {
        core::setError(error, std::string("damaged JPEG data: ") + job->errors.message);
        return std::nullopt;
    }
    // libjpeg treats data that ends early as a warning and fills in the missing part, so
    // runDecode() can succeed; this flag turns that into an error.
    if (job->errors.truncated) {
        core::setError(error, "the JPEG data is truncated");
        return std::nullopt;
    }
    return img;
}

std::optional<std::string> jpegDescription(const Bytes& data) { return exif::findDescription(data); }

std::optional<Bytes> encodePng(const BgraImage& image, std::string* error) {
    if (std::string p = pictureProblem(image); !p.empty()) {
        core::setError(error, p);
        return std::nullopt;
    }
    png_image png;
    // libpng requires the control structure to be zeroed, with its version set, before first use.
    std::memset(&png, 0, sizeof png);
    png.version = PNG_IMAGE_VERSION;
    png.width = png_uint_32(image.width);
    png.height = png_uint_32(image.height);
    png.format = PNG_FORMAT_BGRA;
    png_alloc_size_t size = 0;
    const png_int_32 rowStride = image.rowBytes;  // counted in 8-bit channels, so in bytes
    // With a null buffer this call only works out the size needed; the second call writes the
    // file.
    if (!png_image_write_to_memory(&png, nullptr, &size, 0, image.pixels.data(), rowStride, nullptr)) {
        core::setError(error, std::string("PNG encoding failed: ") + png.message);
        return std::nullopt;
    }
    Bytes out(size);
    if (!png_image_write_to_memory(&png, out.data(), &size, 0, image.pixels.data(), rowStride, nullptr)) {
        core::setError(error, std::string("PNG encoding failed: ") + png.message);
        return std::nullopt;
    }
    // The second call sets size to the number of bytes it actually wrote.
    out.resize(size);
    return out;
}

std::optional<BgraImage> decodePng(const Bytes& data, std::string* error) {
    if (data.empty()) {
        core::setError(error, "the PNG data is empty");
        return std::nullopt;
    }
    png_image png;
    std::memset(&png, 0, sizeof png);
    png.version = PNG_IMAGE_VERSION;
    if (!png_image_begin_read_from_memory(&png, data.data(), data.size())) {
        core::setError(error, std::string("not a readable PNG picture: ") + png.message);
        return std::nullopt;
    }
    // After the header is read, changing the format asks libpng to convert to 8-bit BGRA, whatever
    // the file holds.
    png.format = PNG_FORMAT_BGRA;
    auto img = BgraImage::make(static_cast<int>(png.width), static_cast<int>(png.height));
    if (!img || png.width > 0x7FFF || png.height > 0x7FFF) {
        // png_image_finish_read() would release the reader's memory, but this path returns before
        // it.
        png_image_free(&png);
        core::setError(error, "the PNG picture is too large");
        return std::nullopt;
    }
    if (!png_image_finish_read(&png, nullptr, img->pixels.data(), img->rowBytes, nullptr)) {
        core::setError(error, std::string("damaged PNG data: ") + png.message);
        return std::nullopt;
    }
    return img;
}

}  // namespace image
