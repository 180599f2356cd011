#pragma once
// libjpeg's errors without ending the program: a fatal error jumps back to the setjmp of the
// function that started the step (a function holding no C++ objects, so the jump skips no
// destructor), with the library's message kept; running out of data is noted, not fatal.
#include <csetjmp>
#include <cstddef>
#include <cstdint>
#include <cstdio>

#include <jpeglib.h>

namespace image {

struct JpegErrors {
    jpeg_error_mgr mgr;
    std::jmp_buf jump;
    char message[JMSG_LENGTH_MAX];
    bool truncated;
};

// Sets up `e` and makes it the error manager of `c`; call setjmp(e.jump) before the first step.
void installJpegErrors(j_common_ptr c, JpegErrors& e);

// Starts decoding `size` bytes at `data` (kept by the caller until the decoder is destroyed): the
// errors installed, the decoder created and the header read. False, with the decoder destroyed
// and e.message set, when the header cannot be read.
bool readJpegHeader(jpeg_decompress_struct& c, JpegErrors& e, const uint8_t* data, size_t size);

}  // namespace image
