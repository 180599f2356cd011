#pragma once
// For functions whose loops run over every sample of every frame: a clone for the machine's
// widest vectors, picked once at load time. The file needs the vectoriser on as well
// (-ftree-vectorize; the release build's -O2 leaves loops scalar).
// Sanitizer builds keep one plain version: the clones' resolver runs while the program is being
// loaded, before a sanitizer's runtime is ready, and crashes there.
#if defined(__SANITIZE_THREAD__) || defined(__SANITIZE_ADDRESS__)
#define QUORVEX_PIXEL_LOOP
#else
#define QUORVEX_PIXEL_LOOP __attribute__((target_clones("avx2", "default")))
#endif
