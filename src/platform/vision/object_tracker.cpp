#include "platform/vision/object_tracker.h"

#include <algorithm>
#include <cmath>
#include <opencv2/imgproc.hpp>
#include <opencv2/tracking.hpp>

#include "platform/vision/nv12_crop.h"

namespace vision {
namespace {

bool sameBox(const NormalizedRect& a, const NormalizedRect& b) {
    constexpr double eps = 1e-9;
    return std::abs(a.x - b.x) < eps && std::abs(a.y - b.y) < eps && std::abs(a.width - b.width) < eps &&
           std::abs(a.height - b.height) < eps;
}

class CsrtTracker final : public ObjectTracker {
public:
    Detection track(const image::Frame& frame, const NormalizedRect& last) override {
        const PixelRect whole{0, 0, frame.width(), frame.height()};
        if (std::string why = checkCrop(frame, whole); !why.empty()) return {{}, why};
        try {
            const cv::Mat rgb = cropToRgb(frame, whole);
            if (!tracker_ || !reported_ || !sameBox(*reported_, last)) {
                const PixelRect seed = pixelRectForNormalizedRect(last, frame.width(), frame.height());
                if (seed.width < 4 || seed.height < 4) return {{}, "the seed box is empty or outside the frame"};
                const cv::Rect box(seed.x, seed.y, seed.width, seed.height);
                tracker_ = cv::TrackerCSRT::create();
                tracker_->init(rgb, box);
                cropToGrey(frame, seed).copyTo(seedPatch_);
                reported_ = last;
                return {{{{}, last, 1.0f}}, {}};
            }
            cv::Rect box;
            if (!tracker_->update(rgb, box)) return {};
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
        for (const cv::Size size : {seedSize, box.size(), (seedSize + box.size()) / 2}) {
            if (size.width > area.cols || size.height > area.rows || size.width < 2 || size.height < 2) continue;
            cv::Mat seed, score;
            cv::resize(seedPatch_, seed, size, 0, 0, cv::INTER_AREA);
            cv::matchTemplate(area, seed, score, cv::TM_CCOEFF_NORMED);
            double top = 0;
            cv::minMaxLoc(score, nullptr, &top);
            if (std::isfinite(top)) best = std::max(best, top);  // flat patches give no number
        }
        return std::clamp(static_cast<float>(best), 0.0f, 1.0f);
    }

    cv::Ptr<cv::TrackerCSRT> tracker_;
    cv::Mat seedPatch_;
    std::optional<NormalizedRect> reported_;
};

}  // namespace

ObjectTrackerPtr makeObjectTracker() { return std::make_unique<CsrtTracker>(); }

}  // namespace vision
