/*
 * Turns a binary mask into a list of measured blobs. A raster scan gives each foreground pixel a
 * provisional label and records in a union-find table which labels meet. The labels are then
 * resolved to consecutive blob numbers, and a second pass sums position, area and box per blob.
 * Small blobs are dropped before close ones are merged, so specks can neither bridge two blobs nor
 * add to their area.
 */
#include "video/detect_blob.h"

#include <algorithm>
#include <cmath>

namespace video {
namespace {

constexpr uint8_t kForeground = 100;
constexpr float kMinArea = 20;
constexpr float kMergeGap = 5;

// Equivalences of provisional labels. Linking two labels joins their whole classes, so a later
// link never undoes an earlier one (overwriting a link would split one region into several blobs).
struct Equivalences {
    // Slot 0 is taken from the start, so real labels begin at 1 and 0 can mean unlabelled.
    std::vector<int32_t> parent{0};

    int32_t add() {
        parent.push_back(static_cast<int32_t>(parent.size()));
        return parent.back();
    }
    int32_t root(int32_t v) {
        while (parent[v] != v) {
            // Each step points a label at its grandparent, which shortens the chain for later
            // lookups.
            parent[v] = parent[parent[v]];
            v = parent[v];
        }
        return v;
    }
    // The class keeps its smallest label as its root, which fixes the blobs' order.
    void join(int32_t a, int32_t b) {
        a = root(a);
        b = root(b);
        if (a == b) return;
        if (a < b) parent[b] = a;
        else parent[a] = b;
    }
};

bool touches(const Blob& a, const Blob& b) {
    // Each distance pairs the gap between two facing edges with the offset of the centres across
    // it. With a.x1 = 50, b.x0 = 53 and centres 3 rows apart it is sqrt(9 + 9) = 4.24, a merge; 6
    // rows apart it is 6.7, too far.
    const float d1 = std::sqrt((b.x0 - a.x1) * (b.x0 - a.x1) + (a.ym - b.ym) * (a.ym - b.ym));
    const float d2 = std::sqrt((a.x0 - b.x1) * (a.x0 - b.x1) + (a.ym - b.ym) * (a.ym - b.ym));
    const float d3 = std::sqrt((b.y0 - a.y1) * (b.y0 - a.y1) + (a.xm - b.xm) * (a.xm - b.xm));
    const float d4 = std::sqrt((a.y0 - b.y1) * (a.y0 - b.y1) + (a.xm - b.xm) * (a.xm - b.xm));
    return d1 < kMergeGap || d2 < kMergeGap || d3 < kMergeGap || d4 < kMergeGap;
}

Blob mergedBlob(const Blob& a, const Blob& b) {
    Blob m;
    m.x0 = std::min(a.x0, b.x0);
    m.y0 = std::min(a.y0, b.y0);
    m.x1 = std::max(a.x1, b.x1);
    m.y1 = std::max(a.y1, b.y1);
    m.xm = (m.x0 + m.x1) / 2;
    m.ym = (m.y0 + m.y1) / 2;
    // Only foreground pixels count, so the gap enclosed by the joint box adds nothing.
    m.area = a.area + b.area;
    m.merged = true;
    return m;
}

}  // namespace

std::vector<Blob> detectBlob(const uint8_t* mask, int width, int height) {
    if (!mask || width < 2 || height < 2) return {};
    const size_t w = static_cast<size_t>(width);
    std::vector<int32_t> labels(w * static_cast<size_t>(height), 0);
    Equivalences eq;

    // Starting at row 1 and column 1 keeps the reads above and to the left inside the arrays.
    for (int r = 1; r < height; ++r) {
        int32_t* row = &labels[r * w];
        const int32_t* up = row - w;
        for (int c = 1; c < width; ++c) {
            if (mask[r * w + c] <= kForeground) continue;
            // NW, N, NE, W; past the last column NE is the row's first pixel, never labelled.
            const int32_t nb[4] = {up[c - 1], up[c], c + 1 < width ? up[c + 1] : 0, row[c - 1]};
            int32_t m = 0;
            for (int32_t v : nb)
                if (v && (!m || v < m)) m = v;
            if (!m) {
                row[c] = eq.add();
                continue;
            }
            // The pixel takes the smallest neighbouring label. Any larger neighbour is joined to
            // it, as when the two arms of a U meet at the bottom.
            row[c] = m;
            for (int32_t v : nb)
                if (v > m) eq.join(v, m);
        }
    }

    // Blobs numbered in the order of their smallest label.
    const size_t count = eq.parent.size();
    std::vector<int32_t> blobOf(count, 0);
    int32_t blobs = 0;
    for (size_t i = 1; i < count; ++i) {
        const int32_t r = eq.root(static_cast<int32_t>(i));
        // A root is the smallest label of its class, so its number is already set when a later
        // member looks it up. If 3 was joined to 1, labels 1, 2, 3 become blobs 1, 2, 1.
        blobOf[i] = r == static_cast<int32_t>(i) ? ++blobs : blobOf[r];
    }

    struct Sums {
        double sumX = 0, sumY = 0;
        int64_t area = 0;
        int minX = 100000, minY = 100000, maxX = 0, maxY = 0;
    };
    std::vector<Sums> sums(static_cast<size_t>(blobs) + 1);
    for (int r = 1; r < height; ++r)
        for (int c = 1; c < width; ++c) {
            const int32_t l = labels[r * w + c];
            if (!l) continue;
            Sums& s = sums[blobOf[l]];
            s.sumX += c;
            s.sumY += r;
            ++s.area;
            s.minX = std::min(s.minX, c);
            s.minY = std::min(s.minY, r);
            s.maxX = std::max(s.maxX, c);
            s.maxY = std::max(s.maxY, r);
        }

    std::vector<Blob> out;
    for (int32_t b = 1; b <= blobs; ++b) {
        const Sums& s = sums[b];
        const float area = static_cast<float>(s.area);
        // Exactly 20 pixels is still too small; 21 is kept.
        if (!(area > kMinArea)) continue;
        Blob blob;
        blob.xm = static_cast<float>(s.sumX) / area;
        blob.ym = static_cast<float>(s.sumY) / area;
        blob.area = area;
        blob.x0 = static_cast<float>(s.minX);
        blob.y0 = static_cast<float>(s.minY);
        blob.x1 = static_cast<float>(s.maxX);
        blob.y1 = static_cast<float>(s.maxY);
        out.push_back(blob);
    }

    if (out.size() > 1) {
        for (size_t a = 0; a < out.size(); ++a) {
            size_t b = a + 1;
            while (b < out.size()) {
                if (touches(out[a], out[b])) {
                    // The erase moves the next blob into position b, so b stays put and that blob
                    // is tested against the grown box.
                    out[a] = mergedBlob(out[a], out[b]);
                    out.erase(out.begin() + static_cast<std::ptrdiff_t>(b));
                } else {
                    ++b;
                }
            }
        }
    }
    return out;
}

}  // namespace video
