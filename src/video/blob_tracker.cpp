#include "video/blob_tracker.h"

#include <algorithm>
#include <cmath>
#include <limits>

#include "platform/core/log.h"
#include "platform/image/codec.h"
#include "platform/media/movie_reader.h"
#include "platform/store/atomic_file.h"
#include "platform/store/user_defaults.h"
#include "video/detect_blob.h"
#include "video/movie_checks.h"
#include "video/track_fit.h"

namespace video {
namespace {

constexpr int W = BlobPlan::W;
constexpr int kHalf = W / 2;
constexpr int kThreshold = 51;
constexpr double kReadBeyondOut = 100.0 / 600.0;  // a sixth of a second past the out point
// A blob of less than half the run's usual area is a piece of the object (a part still outside the
// picture, or what is left of the space it moved out of), whose centre is not where the others were
// measured. Sizes are kept as square roots of the areas.
constexpr double kFragment = 0.7071;

int roundHalfAway(double v) {
    const double r = std::round(v);
    if (!(r > std::numeric_limits<int>::min() && r < std::numeric_limits<int>::max())) return 0;
    return static_cast<int>(r);
}

// Truncation towards zero, saturating; not-a-number gives 0.
int truncSaturating(double v) {
    if (std::isnan(v)) return 0;
    if (v >= std::numeric_limits<int>::max()) return std::numeric_limits<int>::max();
    if (v <= std::numeric_limits<int>::min()) return std::numeric_limits<int>::min();
    return static_cast<int>(v);
}

// 3 x 3 minimum (erode) or maximum (dilate), the window clipped at the edges.
template <typename Pick>
void filter3x3(const uint8_t* in, uint8_t* out, std::vector<uint8_t>& rows, Pick pick) {
    rows.resize(static_cast<size_t>(W) * W);
    for (int r = 0; r < W; ++r) {
        const uint8_t* s = in + r * W;
        uint8_t* d = rows.data() + r * W;
        d[0] = pick(s[0], s[1]);
        for (int c = 1; c < W - 1; ++c) d[c] = pick(pick(s[c - 1], s[c]), s[c + 1]);
        d[W - 1] = pick(s[W - 2], s[W - 1]);
    }
    for (int r = 0; r < W; ++r) {
        const uint8_t* up = rows.data() + std::max(r - 1, 0) * W;
        const uint8_t* mid = rows.data() + r * W;
        const uint8_t* down = rows.data() + std::min(r + 1, W - 1) * W;
        uint8_t* d = out + r * W;
        for (int c = 0; c < W; ++c) d[c] = pick(pick(up[c], mid[c]), down[c]);
    }
}

}  // namespace

std::optional<BlobPlan> planBlobRun(const BlobRunInput& in, double fps, std::string* error) {
    if (std::string why = frameRateProblem(fps); !why.empty()) {
        if (error) *error = why;
        return std::nullopt;
    }
    BlobPlan p;
    p.d = in.outTime - in.inTime;
    p.u = roundHalfAway(p.d * fps) - 1;
    // A run of one frame has the whole way as its motion per frame.
    const double frames = std::max(p.u, 1);
    p.dx1 = roundHalfAway((in.stopX - in.startX) / frames);
    p.dy1 = roundHalfAway((in.stopY - in.startY) / frames);
    // A rectangle outside 1 pixel..the frame's width would give no step at all.
    const int frameWidth = std::max(in.frame.width, 1);
    const int width = std::clamp(in.startW, 1, frameWidth);
    p.step = p.u < 25 ? 1 : std::max(1, p.u / (frameWidth / width));
    p.mid = p.u / (2 * p.step);
    p.sdx = p.step * p.dx1;
    p.sdy = p.step * p.dy1;
    p.fromR = in.stopX < in.startX;
    p.C = p.fromR ? std::abs(p.sdx) + 60 : 0;
    p.EW = W + std::abs(p.sdx) + 60;
    p.EH = W + std::abs(p.sdy) + 60;
    p.F = std::abs(p.sdy) / 2 + 30;
    return p;
}

BlobTracker::BlobTracker(const BlobRunInput& input, const BlobPlan& plan) : in_(input), plan_(plan) {
    const size_t regionBytes = static_cast<size_t>(plan_.EW) * plan_.EH * 4;
    raw_.assign(regionBytes, 0);
    region_.assign(regionBytes, 0);
    previous_.assign(regionBytes, 0);
    rowSums_.assign(regionBytes, 0);
    diff_.assign(static_cast<size_t>(W) * W, 0);
    prevDiff_.assign(diff_.size(), 0);
    mask_.assign(diff_.size(), 0);
    opened_.assign(diff_.size(), 0);
    x0_ = in_.startX - plan_.C - kHalf;
    y0_ = in_.startY - plan_.F - kHalf;
}

std::optional<BlobTracker::Corner> BlobTracker::predicted(double p) const {
    // The path so far and the out point; a fit from fewer than 3 points keeps the linear step.
    BlobArray path = blobs_;
    blobDict out;
    out.xm = in_.stopX;
    out.ym = in_.stopY;
    out.time = tOut_;
    path.push_back(out);
    const kit::curveFit fx = finalRegression(false, path);
    const kit::curveFit fy = finalRegression(true, path);
    if (!fx.valid() || !fy.valid()) return std::nullopt;
    const double t = p - t0_;
    const int px = truncSaturating(fx.c + fx.b * t + fx.a * t * t - plan_.C - kHalf);
    const int py = truncSaturating(fy.c + fy.b * t + fy.a * t * t - plan_.F - kHalf);
    // At most the region's margin along the travel, and the box's margins across it.
    const int64_t lowX = int64_t{x0_} - plan_.C, highX = int64_t{x0_} + plan_.EW - plan_.C - W;
    const int64_t lowY = int64_t{y0_} - plan_.F, highY = int64_t{y0_} + plan_.EH - plan_.F - W;
    return Corner{static_cast<int>(std::clamp<int64_t>(px, lowX, highX)),
                  static_cast<int>(std::clamp<int64_t>(py, lowY, highY))};
}

BlobTracker::Corner BlobTracker::corner(double p) const {
    // The last frame follows the prediction too: a box moved onto the out point as the user roughly
    // marked it picked another part of the object's difference there (20-70 px off the track).
    if (k_ >= 2) {
        if (auto c = predicted(p)) return *c;
        return {x0_ + plan_.sdx, y0_ + plan_.sdy};
    }
    if (k_ == 1) return {in_.startX + plan_.sdx - plan_.C - kHalf, in_.startY + plan_.sdy - plan_.F - kHalf};
    return {in_.startX - plan_.C - kHalf, in_.startY - plan_.F - kHalf};
}

void BlobTracker::copyAndBlur(const image::BgraImage& frame, Corner at) {
    const int ew = plan_.EW, eh = plan_.EH;
    // The region as the frame shows it, black where it lies outside the frame.
    const int64_t left = std::max<int64_t>(at.x, 0), right = std::min<int64_t>(int64_t{at.x} + ew, frame.width);
    const bool inside = at.x >= 0 && at.y >= 0 && int64_t{at.x} + ew <= frame.width && int64_t{at.y} + eh <= frame.height;
    if (!inside) std::fill(raw_.begin(), raw_.end(), 0);
    for (int r = 0; r < eh; ++r) {
        const int64_t fy = int64_t{at.y} + r;
        if (fy < 0 || fy >= frame.height || left >= right) continue;
        std::copy_n(frame.row(static_cast<int>(fy)) + left * 4, (right - left) * 4,
                    raw_.data() + (static_cast<size_t>(r) * ew + (left - at.x)) * 4);
    }
    // 5 x 5 box blur of all four channels; the region's edge pixels stand for missing neighbours.
    // Rows first (five neighbours four bytes apart), then columns (five rows), both vectorised.
    const int rowBytes = ew * 4;
    for (int r = 0; r < eh; ++r) {
        const uint8_t* s = raw_.data() + static_cast<size_t>(r) * rowBytes;
        uint16_t* d = rowSums_.data() + static_cast<size_t>(r) * rowBytes;
        for (int b = 8; b < rowBytes - 8; ++b) d[b] = uint16_t(s[b - 8] + s[b - 4] + s[b] + s[b + 4] + s[b + 8]);
        for (int c : {0, 1, ew - 2, ew - 1})
            for (int ch = 0; ch < 4; ++ch) {
                int sum = 0;
                for (int o = -2; o <= 2; ++o) sum += s[std::clamp(c + o, 0, ew - 1) * 4 + ch];
                d[c * 4 + ch] = static_cast<uint16_t>(sum);
            }
    }
    for (int r = 0; r < eh; ++r) {
        const uint16_t* rows[5];
        for (int o = -2; o <= 2; ++o) rows[o + 2] = rowSums_.data() + static_cast<size_t>(std::clamp(r + o, 0, eh - 1)) * rowBytes;
        const uint16_t *r0 = rows[0], *r1 = rows[1], *r2 = rows[2], *r3 = rows[3], *r4 = rows[4];
        uint8_t* d = region_.data() + static_cast<size_t>(r) * rowBytes;
        for (int b = 0; b < rowBytes; ++b) d[b] = static_cast<uint8_t>(uint16_t(r0[b] + r1[b] + r2[b] + r3[b] + r4[b]) / 25);
    }
}

void BlobTracker::difference(Corner at, double p) {
    const int dxw = at.x - x0_, dyw = at.y - y0_;
    const int ew = plan_.EW, eh = plan_.EH, C = plan_.C, F = plan_.F;
    // The same frame place in the previous region; outside it there is nothing to compare.
    const int cLow = std::clamp(-C - dxw, 0, W), cHigh = std::clamp(ew - C - dxw, cLow, W);
    // What moved in the previous step is taken away, where the previous difference covers the place.
    const int dLow = std::clamp(-dxw, 0, W), dHigh = std::clamp(W - dxw, dLow, W);
    int16_t s[W];
    for (int r = 0; r < W; ++r) {
        std::fill(s, s + W, 0);
        const int64_t pr = int64_t{F} + dyw + r;
        if (pr >= 0 && pr < eh) {
            const uint8_t* now = region_.data() + (static_cast<size_t>(F + r) * ew + C) * 4;
            const uint8_t* prev = previous_.data() + (static_cast<size_t>(pr) * ew + C + dxw) * 4;
            for (int c = cLow; c < cHigh; ++c) {
                const int d = std::abs(now[c * 4] - prev[c * 4]) + std::abs(now[c * 4 + 1] - prev[c * 4 + 1]) +
                              std::abs(now[c * 4 + 2] - prev[c * 4 + 2]);
                s[c] = static_cast<int16_t>(std::min(255, d));
            }
        }
        const int pdr = r + dyw;
        if (k_ >= 1 && pdr >= 0 && pdr < W) {
            const uint8_t* before = prevDiff_.data() + static_cast<size_t>(pdr) * W + dxw;
            for (int c = dLow; c < dHigh; ++c) s[c] = static_cast<int16_t>(s[c] - before[c]);
        }
        uint8_t* out = diff_.data() + static_cast<size_t>(r) * W;
        for (int c = 0; c < W; ++c) out[c] = static_cast<uint8_t>(std::max<int16_t>(s[c], 0));
    }
    prevDiff_ = diff_;
    // The first difference spans one frame where the later ones span `step`, and nothing is taken
    // away from it: its blob sits elsewhere on the object than theirs, and as an entry it would bend
    // the track. It only prepares the next difference.
    if (k_ == 0) return;
    times_.push_back(p);
    for (size_t j = 0; j < diff_.size(); ++j) mask_[j] = diff_[j] >= kThreshold ? 255 : 0;
    std::vector<uint8_t> scratch, eroded(mask_.size());
    filter3x3(mask_.data(), eroded.data(), scratch, [](uint8_t a, uint8_t b) { return std::min(a, b); });
    filter3x3(eroded.data(), opened_.data(), scratch, [](uint8_t a, uint8_t b) { return std::max(a, b); });

    const double time = p - t0_;
    const std::vector<Blob> found = detectBlob(opened_.data(), W, W);
    if (found.empty()) {
        blobs_.push_back(blobMissingEntry(time, at.x + C, at.y + F));
        boxes_.push_back({at.x + C, at.y + F});
        return;
    }
    const Blob* nearest = nullptr;
    float best = 1000;
    for (const Blob& b : found) {
        const float dist = std::sqrt((b.xm - kHalf) * (b.xm - kHalf) + (b.ym - kHalf) * (b.ym - kHalf));
        if (dist < best) {
            best = dist;
            nearest = &b;
        }
    }
    if (!nearest) return;
    const double xm = double{nearest->xm} + at.x + C, ym = double{nearest->ym} + at.y + F;
    if (xm > 0 && xm < in_.frame.width && ym > 0 && ym < in_.frame.height) {
        blobs_.push_back(blobFoundEntry(xm, ym, time, std::sqrt(nearest->area)));
        boxes_.push_back({at.x + C, at.y + F});
    }
}

void BlobTracker::process(const image::BgraImage& frame, int i) {
    if (!processes(i)) return;
    if (i >= 0) ++k_;
    if (k_ == plan_.mid && !midFrame_) midFrame_ = frame;
    const double p = frame.time;
    if (i == 0) {
        t0_ = p;
        tOut_ = in_.outTime - p;
    }
    const Corner at = corner(p);
    copyAndBlur(frame, at);
    if (i >= 0) difference(at, p);
    std::swap(previous_, region_);
    x0_ = at.x;
    y0_ = at.y;
}

void BlobTracker::dropFragments() {
    std::vector<double> sizes;
    for (const blobDict& e : blobs_)
        if (e.found()) sizes.push_back(e.posX);
    if (sizes.size() < 3) return;
    std::nth_element(sizes.begin(), sizes.begin() + sizes.size() / 2, sizes.end());
    const double usual = sizes[sizes.size() / 2];
    for (size_t j = 0; j < blobs_.size(); ++j)
        if (blobs_[j].found() && blobs_[j].posX < kFragment * usual)
            blobs_[j] = blobMissingEntry(blobs_[j].time, boxes_[j].x, boxes_[j].y);
}

std::optional<blobDict> BlobTracker::midEntry() const {
    // timeArray starts with the processed frame k = 1.
    if (plan_.mid < 1 || static_cast<size_t>(plan_.mid) > times_.size()) return std::nullopt;
    const double time = times_[plan_.mid - 1] - t0_;
    for (const blobDict& e : blobs_)
        if (e.time == time) return e.found() ? std::optional<blobDict>(e) : std::nullopt;
    return std::nullopt;
}

TrackResult readMovie(const BlobRunInput& movieInput, const MidFrameStore& mid, const std::atomic<bool>* cancel) {
    if (mid.defaults) clearMidFrame(*mid.defaults, mid.tempDir);
    media::MovieReader::Options options;
    options.start = movieInput.inTime;
    options.duration = std::max(0.0, movieInput.outTime - movieInput.inTime) + kReadBeyondOut;
    std::string error;
    auto reader = openForTracking(movieInput.movie, options, &error);
    BlobRunInput input = movieInput;
    if (reader) input.frame = {reader->width(), reader->height()};
    const auto plan = reader ? planBlobRun(input, reader->frameRate(), &error) : std::nullopt;
    if (!plan) return failedRun("readMovie", error);

    TrackResult result;
    result.fromR = plan->fromR;
    BlobTracker tracker(input, *plan);
    for (int i = -1; i <= plan->u; ++i) {
        if (cancel && cancel->load()) {
            reader->cancel();
            result.end = TrackResult::End::cancelled;
            break;
        }
        if (reader->status() != media::MovieReader::Status::reading) break;
        if (!tracker.processes(i)) {
            if (!reader->skipFrame()) break;
            continue;
        }
        std::optional<image::BgraImage> frame = reader->nextImage();
        if (!frame) break;
        if (std::string why = frameSizeChanged(input.frame, frame->width, frame->height, frame->time);
            !why.empty() || !frame->valid())
            return failedRun("readMovie", why.empty() ? "A frame of the movie cannot be read." : why);
        tracker.process(*frame, i);
    }
    if (std::string why; reader->status(&why) == media::MovieReader::Status::failed && tracker.timeArray().empty())
        return failedRun("readMovie", why);
    reader->cancel();

    tracker.dropFragments();
    result.blobArray = tracker.blobArray();
    result.timeArray = tracker.timeArray();
    if (result.end == TrackResult::End::cancelled) return result;
    if (mid.defaults && tracker.midFrame()) {
        if (!mid.tempDir.empty()) {
            std::string why;
            if (auto jpeg = image::encodeJpeg(*tracker.midFrame(), 80, {}, &why)) {
                if (auto written = store::writeFileAtomically(mid.tempDir / kMidImageFile, *jpeg); !written)
                    qlog::line("midimg: " + written.error);
            } else {
                qlog::line("midimg: " + why);
            }
        }
        if (auto e = tracker.midEntry())
            mid.defaults->set(kMidPosKey, midPosFloats(static_cast<float>(e->xm), static_cast<float>(e->ym),
                                                       static_cast<float>(e->posX)));
    }
    return result;
}

}  // namespace video
