#pragma once
// Connected blobs of one binary mask of the blob tracker: labelled in one raster scan, measured,
// small ones dropped, and blobs whose facing edges come within 5 pixels of each other merged.
// Pure; safe on any thread.
#include <cstdint>
#include <vector>

namespace video {

struct Blob {
    float xm = 0, ym = 0;  // centroid in mask pixels; the box centre for a merged blob
    float area = 0;        // pixel count
    float x0 = 0, y0 = 0;  // inclusive box: leftmost column, top row
    float x1 = 0, y1 = 0;  // rightmost column, bottom row
    bool merged = false;   // made of several blobs (its numbers are floats in the stored record)
};

// A pixel is foreground when its byte is > 100. Row 0 and column 0 are never labelled, so no blob
// touches them. Blobs come in the order of their first pixel in the scan, merges replacing the
// earlier blob. `mask` holds width x height bytes, rows without padding.
std::vector<Blob> detectBlob(const uint8_t* mask, int width, int height);

}  // namespace video
