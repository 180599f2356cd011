#include "platform/vision/object_tracker.h"

#include <algorithm>
#include <cmath>
#include <vector>
#include <opencv2/imgproc.hpp>
#include <opencv2/tracking.hpp>

#include "platform/vision/nv12_crop.h"
#include "platform/vision/template_tracker.h"

namespace vision {
namespace {

// Chosen by measurement on generated 120 and 240 fps clips of 24 to 110 pixel balls and boxes
// marked with snug to loose rectangles: a template of 120 pixels (100 lost up to 1 % where the
// rectangle is loose round a small object), colour names and grey without the gradient histograms,
// a few scales, two solver iterations and no segmentation, at about an eighth of the defaults' time
// per update (the gradient histograms alone would double it).
cv::TrackerCSRT::Params csrtParams(int side) {
    cv::TrackerCSRT::Params p;
    p.template_size = 120;
    p.use_hog = false;
    p.number_of_scales = 5;
    p.admm_iterations = 2;
    p.use_segmentation = false;
    // The window searched is the object grown by about 100 pixels, by at least its size and at most
    // three times it: the defaults' threefold padding shrinks a large object to a few template
    // pixels, and its speed came out up to 1 % high.
    p.padding = std::clamp(100.0f / static_cast<float>(std::max(side, 1)), 1.0f, 3.0f);
    return p;
}

// The part of the frame the tracker reads around a box: its search window (the box grown by the
// padding times its size, at the scales it tries) with room to spare.
cv::Rect readRegion(const cv::Rect& box, float padding, const cv::Size& frame) {
    const double side = std::max(box.width, box.height) * (1 + padding) * 1.25 + 16;
    const int half = static_cast<int>(std::ceil(side / 2));
    const int cx = box.x + box.width / 2, cy = box.y + box.height / 2;
    return cv::Rect(cx - half, cy - half, 2 * half, 2 * half) & cv::Rect(cv::Point(), frame);
}

class CsrtTracker final : public ObjectTracker {
public:
    explicit CsrtTracker(const CsrtOptions& options) : options_(options) {}

    Detection track(const image::Frame& frame, const NormalizedRect& last) override {
        const PixelRect whole{0, 0, frame.width(), frame.height()};
        if (std::string why = checkCrop(frame, whole); !why.empty()) return {{}, why};
        try {
            const PixelRect from = pixelRectForNormalizedRect(last, frame.width(), frame.height());
            const bool seeding = !tracker_ || !reported_ || !sameRect(*reported_, last);
            if (seeding && (from.width < 4 || from.height < 4))
                return {{}, "the seed box is empty or outside the frame"};
            if (seeding) params_ = csrtParams(std::max(from.width, from.height));
            const cv::Mat& picture = convertAround(frame, cv::Rect(from.x, from.y, from.width, from.height));
            if (seeding) {
                tracker_ = cv::TrackerCSRT::create(params_);
                tracker_->init(picture, cv::Rect(from.x, from.y, from.width, from.height));
                cropToGrey(frame, from).copyTo(seedPatch_);
                reported_ = last;
                return {{{{}, last, 1.0f}}, {}};
            }
            cv::Rect box;
            if (!tracker_->update(picture, box)) return {};
            // The box is reported as the tracker sees it, reaching past the frame's edges when the
            // object leaves: callers stop on that. The likeness is measured on the part inside.
            const cv::Rect inside = box & cv::Rect(0, 0, frame.width(), frame.height());
            if (inside.width < 2 || inside.height < 2) return {};
            const float confidence = similarity(frame, inside);
            const double w = frame.width(), h = frame.height();
            const NormalizedRect now{box.x / w, 1.0 - (box.y + box.height) / h, box.width / w, box.height / h};
            reported_ = now;
            return {{{{}, now, confidence}}, {}};
        } catch (const cv::Exception& e) {
            return {{}, std::string("tracking failed: ") + e.what()};
        }
    }

private:
    // The frame as the tracker reads it: only the region around the box is converted, into a
    // picture kept from frame to frame; the tracker reads nothing outside it.
    const cv::Mat& convertAround(const image::Frame& frame, const cv::Rect& box) {
        const cv::Size size(frame.width(), frame.height());
        if (picture_.size() != size) picture_.create(size, CV_8UC3);
        const cv::Rect region =
            options_.wholeFrame ? cv::Rect(cv::Point(), size) : readRegion(box, params_.padding, size);
        if (!region.empty())
            cropToRgb(frame, {region.x, region.y, region.width, region.height}).copyTo(picture_(region));
        return picture_;
    }

    // The seed correlated with the frame around the tracked box: the best match within a tenth of
    // the box size (at least 2 pixels) and at the seed's size, the box's size or halfway, so that
    // a box a few pixels off or a scale estimate off by some percent does not read as another object.
    float similarity(const image::Frame& frame, const cv::Rect& box) const {
        const int mx = std::max(2, box.width / 10), my = std::max(2, box.height / 10);
        const cv::Rect around = cv::Rect(box.x - mx, box.y - my, box.width + 2 * mx, box.height + 2 * my) &
                                cv::Rect(0, 0, frame.width(), frame.height());
        const cv::Mat area = cropToGrey(frame, {around.x, around.y, around.width, around.height});
        const cv::Size seedSize = seedPatch_.size();
        double best = 0;
        std::vector<cv::Size> tried;
        for (const cv::Size size : {seedSize, box.size(), (seedSize + box.size()) / 2}) {
            if (size.width > area.cols || size.height > area.rows || size.width < 2 || size.height < 2) continue;
            if (std::find(tried.begin(), tried.end(), size) != tried.end()) continue;  // the same sizes most often
            tried.push_back(size);
            cv::Mat seed, score;
            cv::resize(seedPatch_, seed, size, 0, 0, cv::INTER_AREA);
            cv::matchTemplate(area, seed, score, cv::TM_CCOEFF_NORMED);
            double top = 0;
            cv::minMaxLoc(score, nullptr, &top);
            if (std::isfinite(top)) best = std::max(best, top);  // flat patches give no number
        }
        return std::clamp(static_cast<float>(best), 0.0f, 1.0f);
    }

    const CsrtOptions options_;
    cv::TrackerCSRT::Params params_ = csrtParams(0);  // of the current sequence
    cv::Ptr<cv::TrackerCSRT> tracker_;
    cv::Mat picture_;
    cv::Mat seedPatch_;
    std::optional<NormalizedRect> reported_;
};

}  // namespace

ObjectTrackerPtr makeCsrtTrackerWith(const CsrtOptions& options) { return std::make_unique<CsrtTracker>(options); }

ObjectTrackerPtr makeCsrtTracker() { return makeCsrtTrackerWith({}); }

ObjectTrackerPtr makeObjectTracker() { return makeTemplateTracker(); }

}  // namespace vision
