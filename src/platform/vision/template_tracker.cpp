#include "platform/vision/template_tracker.h"

#include <algorithm>
#include <cmath>
#include <optional>
#include <opencv2/imgproc.hpp>

#include "platform/vision/nv12_crop.h"

namespace vision {
namespace {

constexpr int kLookSide = 36;        // the look's longest side at most, in working pixels
constexpr int kSmallestBox = 4;      // pixels on either side of a seed box
constexpr double kLostBelow = 0.3;   // a best match under this is not the object
constexpr double kStrongFrom = 0.8;  // from this on, the matched patch refreshes the look
constexpr double kAnchorFrom = 0.9;  // the seed's match from which it places the refreshed patch
constexpr double kRimWeight = 0.5;   // the weight of the look's rim against its middle's 1
constexpr double kRefresh = 0.1;     // the share of the matched patch in the refreshed look
constexpr double kFirstReach = 96;   // frame pixels searched at least round the seed on the first update
constexpr int kChanged = 24;         // a luma change from the seed frame that is more than noise

// The luma over `area` (frame pixels) from `grey`, a picture of the frame's luma over `greyArea`,
// reduced `scale` times on both axes by averaging, as 32-bit floats. Where `area` reaches past
// `greyArea` its edge pixels are repeated. `area` must overlap `greyArea`.
void lumaWindow(const cv::Mat& grey, const cv::Rect& greyArea, const cv::Rect& area, int scale, cv::Mat (&spare)[2],
                cv::Mat& out) {
    const cv::Rect inside = area & greyArea;
    cv::Mat part = grey(inside - greyArea.tl());
    if (inside != area) {
        cv::copyMakeBorder(part, spare[0], inside.y - area.y, area.br().y - inside.br().y, inside.x - area.x,
                           area.br().x - inside.br().x, cv::BORDER_REPLICATE);
        part = spare[0];
    }
    if (scale > 1) {
        cv::resize(part, spare[1], cv::Size(area.width / scale, area.height / scale), 0, 0, cv::INTER_AREA);
        part = spare[1];
    }
    part.convertTo(out, CV_32F);
}

// The same from the frame. Only rows and columns of the luma plane are read: the rows' padding never is.
void lumaWindow(const image::Frame& frame, const cv::Rect& area, int scale, cv::Mat (&spare)[2], cv::Mat& out) {
    const cv::Rect inside = area & cv::Rect(0, 0, frame.width(), frame.height());
    lumaWindow(cropToGrey(frame, {inside.x, inside.y, inside.width, inside.height}), inside, area, scale, spare, out);
}

// Where the top of a parabola through three equally spaced values lies, from the middle one: -0.5..0.5.
double parabolaTop(float before, float at, float after) {
    const double curve = before - 2.0 * at + after;
    if (!(curve < 0)) return 0;
    return std::clamp(0.5 * (before - after) / curve, -0.5, 0.5);
}

// The score's top at `at` to a fraction of a cell, along each axis where it has neighbours on both sides.
cv::Point2d subCell(const cv::Mat& score, const cv::Point& at) {
    const auto value = [&](int x, int y) { return score.at<float>(y, x); };
    cv::Point2d top(at);
    if (at.x > 0 && at.x + 1 < score.cols)
        top.x += parabolaTop(value(at.x - 1, at.y), value(at.x, at.y), value(at.x + 1, at.y));
    if (at.y > 0 && at.y + 1 < score.rows)
        top.y += parabolaTop(value(at.x, at.y - 1), value(at.x, at.y), value(at.x, at.y + 1));
    return top;
}

class TemplateTracker final : public ObjectTracker {
public:
    Detection track(const image::Frame& frame, const NormalizedRect& last) override {
        const PixelRect whole{0, 0, frame.width(), frame.height()};
        if (std::string why = checkCrop(frame, whole); !why.empty()) return {{}, why};
        try {
            if (!reported_ || !sameRect(*reported_, last)) {
                if (std::string why = seed(frame, last); !why.empty()) {
                    reported_.reset();
                    return {{}, why};
                }
                reported_ = last;
                return {{{{}, last, 1.0f}}, {}};
            }
            return follow(frame);
        } catch (const cv::Exception& e) {
            return {{}, std::string("tracking failed: ") + e.what()};
        }
    }

private:
    // Starts a sequence on the part of `box` inside the frame; empty text, or why it cannot.
    std::string seed(const image::Frame& frame, const NormalizedRect& box) {
        const double w = frame.width(), h = frame.height();
        if (!(std::isfinite(box.x) && std::isfinite(box.y) && std::isfinite(box.width) && std::isfinite(box.height)))
            return "the seed box is empty or outside the frame";
        const double left = std::max(box.x * w, 0.0), right = std::min((box.x + box.width) * w, w);
        const double top = std::max((1 - box.y - box.height) * h, 0.0), bottom = std::min((1 - box.y) * h, h);
        if (right - left < kSmallestBox || bottom - top < kSmallestBox)
            return "the seed box is empty or outside the frame";
        size_ = {right - left, bottom - top};
        centre_ = {(left + right) / 2, (top + bottom) / 2};
        // The seed frame round the box is kept: once the object has moved, what changed there tells
        // the object from the still scene the box also holds.
        seedBox_ = cv::Rect(cv::Point(static_cast<int>(left), static_cast<int>(top)),
                            cv::Point(static_cast<int>(std::ceil(right)), static_cast<int>(std::ceil(bottom))));
        // With room round it for a look of whole working pixels.
        const int room = static_cast<int>(std::ceil(std::max(size_.width, size_.height) / kLookSide)) + 2;
        seedArea_ = cv::Rect(seedBox_.tl() - cv::Point(room, room), seedBox_.br() + cv::Point(room, room)) &
                    cv::Rect(0, 0, frame.width(), frame.height());
        cropToGrey(frame, {seedArea_.x, seedArea_.y, seedArea_.width, seedArea_.height}).copyTo(seedGrey_);
        narrowed_ = false;
        motion_ = {};
        moved_ = false;
        return makeLook(centre_, size_);
    }

    // The look over `size` frame pixels round `middle`, from the seed frame.
    std::string makeLook(const cv::Point2d& middle, const cv::Size2d& size) {
        scale_ = static_cast<int>(std::ceil(std::max(size.width, size.height) / kLookSide));
        look_ = {std::max(kSmallestBox, static_cast<int>(std::lround(size.width / scale_))),
                 std::max(kSmallestBox, static_cast<int>(std::lround(size.height / scale_)))};
        // The look covers whole working pixels round `middle`; its own centre is off the box's by
        // `offset_`, and stays so.
        offset_ = middle - centre_;
        const cv::Point corner = lookCorner(centre_);
        offset_ = cv::Point2d(corner) + halfLook() - centre_;
        lumaWindow(seedGrey_, seedArea_, cv::Rect(corner, look_ * scale_), scale_, spare_, seed_);
        cv::Scalar mean, deviation;
        cv::meanStdDev(seed_, mean, deviation);
        if (deviation[0] < 0.5) return "the seed box holds nothing to follow";
        seed_.copyTo(current_);
        // The look's middle counts most: a rectangle drawn loosely round a small object holds much
        // still background, which would otherwise hold the match in place.
        cv::createHanningWindow(weight_, look_ + cv::Size(2, 2), CV_32F);
        weight_ = weight_(cv::Rect(cv::Point(1, 1), look_)) * (1 - kRimWeight) + kRimWeight;
        weigh();
        return {};
    }

    // On the first update the look shrinks to what changed in the seed box since the seed frame:
    // the object, where the rectangle was drawn loosely round it on a busy scene.
    void narrow(const image::Frame& frame) {
        narrowed_ = true;
        const cv::Rect& box = seedBox_;
        cv::Mat before, now, changed;
        cv::blur(seedGrey_(box - seedArea_.tl()), before, cv::Size(3, 3));
        cv::blur(cropToGrey(frame, {box.x, box.y, box.width, box.height}), now, cv::Size(3, 3));
        cv::absdiff(before, now, changed);
        cv::threshold(changed, changed, kChanged, 255, cv::THRESH_BINARY);
        cv::morphologyEx(changed, changed, cv::MORPH_OPEN, cv::Mat::ones(3, 3, CV_8U));  // noise specks
        const cv::Rect moved = cv::boundingRect(changed);
        if (moved.width < kSmallestBox || moved.height < kSmallestBox) return;
        const cv::Rect object = cv::Rect(moved.x - 2, moved.y - 2, moved.width + 4, moved.height + 4) &
                                cv::Rect(cv::Point(), changed.size());
        if (object.area() > 0.5 * changed.size().area()) return;  // drawn snugly enough
        const cv::Point2d middleOf = cv::Point2d(box.tl()) + (cv::Point2d(object.tl()) + cv::Point2d(object.br())) / 2;
        // A part that holds nothing to follow keeps the whole box.
        if (!makeLook(middleOf, cv::Size2d(object.size())).empty()) makeLook(centre_, size_);
    }

    Detection follow(const image::Frame& frame) {
        if (!narrowed_) narrow(frame);
        // The window: the look where the last motion puts it, grown on every side by the margin;
        // before the object has moved, far enough for a large step.
        const double side = std::max(look_.width, look_.height) * scale_;
        const double reach = moved_ ? std::max({0.25 * side, 0.5 * std::hypot(motion_.x, motion_.y), 12.0})
                                    : std::max(1.5 * std::max(size_.width, size_.height), kFirstReach);
        const int margin = static_cast<int>(std::ceil(reach / scale_));
        const cv::Point corner = lookCorner(centre_ + motion_);
        const cv::Point origin = corner - cv::Point(margin, margin) * scale_;
        const cv::Rect area(origin, (look_ + cv::Size(2 * margin, 2 * margin)) * scale_);
        if ((area & cv::Rect(0, 0, frame.width(), frame.height())).empty()) return {};
        lumaWindow(frame, area, scale_, spare_, window_);
        cv::matchTemplate(window_, weighted_, score_, cv::TM_CCOEFF_NORMED);
        double best = 0;
        cv::Point at;
        cv::minMaxLoc(score_, nullptr, &best, nullptr, &at);
        best /= selfScore_;  // 1 where the window holds the look itself
        if (!std::isfinite(best) || best < kLostBelow) return {};
        const cv::Point2d found = subCell(score_, at);

        const cv::Point2d centre = cv::Point2d(origin) + found * scale_ + halfLook() - offset_;
        const double w = frame.width(), h = frame.height();
        const cv::Rect2d box(centre.x - size_.width / 2, centre.y - size_.height / 2, size_.width, size_.height);
        if (!cv::Rect2d(0, 0, w, h).contains(centre)) return {};  // more than half gone past the edge
        // The seed itself round the match: the confidence, and where the look is refreshed from, so
        // that the look stays where the seed sits rather than creeping by its own small errors.
        const std::optional<cv::Point2d> seedAt = matchSeed(at);
        const float confidence =
            std::isfinite(seedBest_) ? std::clamp(static_cast<float>(seedBest_), 0.0f, 1.0f) : 0.0f;
        if (best >= kStrongFrom) refresh(seedAt && seedBest_ >= kAnchorFrom ? *seedAt : found);
        motion_ = centre - centre_;
        moved_ = true;
        centre_ = centre;
        const NormalizedRect now{box.x / w, 1.0 - (box.y + box.height) / h, box.width / w, box.height / h};
        reported_ = now;
        return {{{{}, now, confidence}}, {}};
    }

    // The seed patch's best match within two working pixels of `at` (in seedBest_), and where it
    // lies to a fraction of a pixel; none when the window's edge cuts the neighbourhood.
    std::optional<cv::Point2d> matchSeed(const cv::Point& at) {
        const cv::Rect near =
            cv::Rect(at - cv::Point(2, 2), look_ + cv::Size(4, 4)) & cv::Rect(cv::Point(), window_.size());
        cv::matchTemplate(window_(near), seed_, seedScore_, cv::TM_CCOEFF_NORMED);
        cv::Point top;
        seedBest_ = 0;
        cv::minMaxLoc(seedScore_, nullptr, &seedBest_, nullptr, &top);
        if (top.x < 1 || top.y < 1 || top.x + 1 >= seedScore_.cols || top.y + 1 >= seedScore_.rows) return std::nullopt;
        return cv::Point2d(near.tl()) + subCell(seedScore_, top);
    }

    // A little of the patch at the match (to a fraction of a working pixel) goes into the look.
    void refresh(const cv::Point2d& found) {
        const cv::Point2f middle(static_cast<float>(found.x + (look_.width - 1) / 2.0),
                                 static_cast<float>(found.y + (look_.height - 1) / 2.0));
        cv::getRectSubPix(window_, look_, middle, patch_, CV_32F);
        cv::addWeighted(current_, 1 - kRefresh, patch_, kRefresh, 0, current_);
        weigh();
    }

    // The look as it is matched: its middle weighted over its rim, about its weighted mean. One
    // correlation with it costs as little as with the look alone; its score against the look
    // itself scales the scores back to 1 for a perfect match.
    void weigh() {
        const double mean = cv::sum(current_.mul(weight_))[0] / cv::sum(weight_)[0];
        cv::subtract(current_, mean, weighted_);
        weighted_ = weighted_.mul(weight_);
        const auto centred = [](const cv::Mat& m) {
            cv::Mat out;
            cv::subtract(m, cv::mean(m), out);
            return out;
        };
        const cv::Mat a = centred(weighted_), b = centred(current_);
        const double norms = cv::norm(a) * cv::norm(b);
        selfScore_ = norms > 0 ? std::max(a.dot(b) / norms, 1e-3) : 1;
    }

    cv::Point2d halfLook() const { return cv::Point2d(look_.width, look_.height) * (scale_ / 2.0); }

    // The frame pixel of the look's top-left corner when the box is centred at `centre`.
    cv::Point lookCorner(const cv::Point2d& centre) const {
        const cv::Point2d corner = centre + offset_ - halfLook();
        return {static_cast<int>(std::lround(corner.x)), static_cast<int>(std::lround(corner.y))};
    }

    // Frame pixels, origin at the top-left; pixel i covers i .. i + 1.
    cv::Size2d size_;
    cv::Point2d centre_;
    cv::Point2d motion_;  // from the frame before to the last one
    bool moved_ = false;
    cv::Point2d offset_;  // from the box's centre to the look's
    int scale_ = 1;       // frame pixels per working pixel
    cv::Size look_;       // working pixels
    cv::Mat seedGrey_;    // the seed frame's luma over seedArea_, which holds the seed box seedBox_
    cv::Rect seedArea_, seedBox_;
    bool narrowed_ = false;
    cv::Mat seed_, current_, weight_, weighted_;
    double selfScore_ = 1;
    double seedBest_ = 0;
    std::optional<NormalizedRect> reported_;
    cv::Mat spare_[2], window_, score_, seedScore_, patch_;  // kept from update to update
};

}  // namespace

ObjectTrackerPtr makeTemplateTracker() { return std::make_unique<TemplateTracker>(); }

}  // namespace vision
