#include "platform/vision/human_detector.h"

#include <algorithm>
#include <cmath>
#include <opencv2/objdetect.hpp>

#include "platform/vision/nv12_crop.h"

namespace vision {
namespace {

// The people detector scores a window by its linear SVM's margin: 0 is the decision boundary,
// upright people seen clearly score about 1 to 3, clutter that passes scores below about 0.5.
// The confidence is a logistic curve over the margin that puts 0.5 at margin kMarginAtHalf:
//     confidence = 1 / (1 + exp(-kSlope * (margin - kMarginAtHalf)))
// so a margin of 0.5 gives 0.5, 1.0 gives about 0.82, 1.5 about 0.95, and a bare pass (0) 0.18.
constexpr double kMarginAtHalf = 0.5;
constexpr double kSlope = 3.0;

float confidenceOfMargin(double margin) {
    return static_cast<float>(1.0 / (1.0 + std::exp(-kSlope * (margin - kMarginAtHalf))));
}

class HogHumanDetector final : public HumanDetector {
public:
    HogHumanDetector() { hog_.setSVMDetector(cv::HOGDescriptor::getDefaultPeopleDetector()); }
    bool available() const override { return true; }

private:
    Detection run(const image::Frame& frame, const PixelRect& crop) override {
        if (std::string why = checkCrop(frame, crop); !why.empty()) return {{}, why};
        const cv::Mat grey = cropToGrey(frame, crop);
        if (grey.cols < hog_.winSize.width || grey.rows < hog_.winSize.height) return {};
        std::vector<cv::Rect> found;
        std::vector<double> margins;
        try {
            // detectMultiScale is const and keeps no state between calls: safe on several threads.
            hog_.detectMultiScale(grey, found, margins, 0.0, cv::Size(8, 8), cv::Size(), 1.05, 2.0, false);
        } catch (const cv::Exception& e) {
            return {{}, std::string("human detection failed: ") + e.what()};
        }
        Detection result;
        for (size_t i = 0; i < found.size(); ++i) {
            const cv::Rect& r = found[i];
            const double margin = i < margins.size() ? margins[i] : 0.0;
            result.observations.push_back({{},
                                           normalizeBox(r.x, r.y, r.x + r.width, r.y + r.height, grey.cols, grey.rows),
                                           confidenceOfMargin(margin)});
        }
        std::stable_sort(result.observations.begin(), result.observations.end(),
                         [](const Observation& a, const Observation& b) { return a.confidence > b.confidence; });
        return result;
    }

    cv::HOGDescriptor hog_;
};

}  // namespace

HumanDetectorPtr makeHumanDetector() { return std::make_shared<HogHumanDetector>(); }

}  // namespace vision
