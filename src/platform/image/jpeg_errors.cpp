/*
 * Routes libjpeg's error callbacks into JpegErrors, so a fatal error returns to the caller's
 * setjmp instead of exiting, and readJpegHeader is the first step run that way.
 */
#include "platform/image/jpeg_errors.h"

#include <jerror.h>

namespace image {

namespace {

void onJpegError(j_common_ptr c) {
    // The cast works because mgr is the first member of JpegErrors; it must stay first.
    auto* e = reinterpret_cast<JpegErrors*>(c->err);
    (*c->err->format_message)(c, e->message);
    std::longjmp(e->jump, 1);
}

void onJpegMessage(j_common_ptr c, int level) {
    auto* e = reinterpret_cast<JpegErrors*>(c->err);
    if (level < 0) {  // a warning about the data
        if (c->err->msg_code == JWRN_JPEG_EOF) e->truncated = true;
        (*c->err->format_message)(c, e->message);
    }
}

}  // namespace

void installJpegErrors(j_common_ptr c, JpegErrors& e) {
    c->err = jpeg_std_error(&e.mgr);
    e.mgr.error_exit = onJpegError;
    e.mgr.emit_message = onJpegMessage;
    e.message[0] = 0;
    e.truncated = false;
}

bool readJpegHeader(jpeg_decompress_struct& c, JpegErrors& e, const uint8_t* data, size_t size) {
    installJpegErrors(reinterpret_cast<j_common_ptr>(&c), e);
    // Set before the decoder is created, since creation can already report an error through the
    // jump.
    if (setjmp(e.jump)) {
        jpeg_destroy_decompress(&c);
        return false;
    }
    jpeg_create_decompress(&c);
    jpeg_mem_src(&c, data, static_cast<unsigned long>(size));
    jpeg_read_header(&c, TRUE);
    return true;
}

}  // namespace image
