#include "platform/vision/template_tracker.h"

#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <opencv2/imgproc.hpp>

#include "platform/vision/nv12_crop.h"

namespace vision {
namespace {

constexpr int kW = 1280, kH = 720;
constexpr int kSub = 4;  // fraction bits of the drawing positions

// A still, softly grained background: the same for every frame of a clip.
const cv::Mat& grain() {
    static const cv::Mat background = [] {
        cv::Mat bgr(kH, kW, CV_8UC3);
        cv::RNG rng(5);
        rng.fill(bgr, cv::RNG::UNIFORM, cv::Scalar(70, 75, 80), cv::Scalar(110, 115, 120));
        cv::GaussianBlur(bgr, bgr, cv::Size(5, 5), 0);
        return bgr;
    }();
    return background;
}

// A busy background: strong colour noise in cells of 4 pixels and narrow posts in strong colours.
const cv::Mat& busy() {
    static const cv::Mat background = [] {
        cv::Mat cells(kH / 4, kW / 4, CV_8UC3), bgr;
        cv::RNG rng(9);
        rng.fill(cells, cv::RNG::UNIFORM, cv::Scalar(20, 20, 20), cv::Scalar(235, 235, 235));
        cv::resize(cells, bgr, cv::Size(kW, kH), 0, 0, cv::INTER_NEAREST);
        for (int x = 60; x < kW; x += 170) bgr.colRange(x, x + 6 + x % 15).setTo(cv::Scalar(x % 2 ? 30 : 220, 40, 230));
        return bgr;
    }();
    return background;
}

cv::Point fixed(const cv::Point2d& p) {
    return {int(std::lround(p.x * (1 << kSub))), int(std::lround(p.y * (1 << kSub)))};
}

// What an object looks like, drawn centred at a point with a fraction of a pixel.
using Draw = std::function<void(cv::Mat& bgr, const cv::Point2d& centre)>;

Draw ball(double diameter, double brightness = 230) {
    return [=](cv::Mat& bgr, const cv::Point2d& c) {
        cv::circle(bgr, fixed(c), int(std::lround(diameter / 2 * (1 << kSub))),
                   cv::Scalar(brightness * 0.4, brightness * 0.9, brightness), cv::FILLED, cv::LINE_AA, kSub);
    };
}

// A box with a dark bar and a light corner: nothing about it repeats, and it shows its turning.
Draw box(double side, double degrees = 0) {
    return [=](cv::Mat& bgr, const cv::Point2d& c) {
        const auto shape = [&](double x0, double y0, double x1, double y1, const cv::Scalar& colour) {
            const double a = degrees * M_PI / 180, cs = std::cos(a), sn = std::sin(a);
            std::vector<cv::Point> corners;
            for (const cv::Point2d& p : {cv::Point2d(x0, y0), {x1, y0}, {x1, y1}, {x0, y1}})
                corners.push_back(fixed(c + cv::Point2d(p.x * cs - p.y * sn, p.x * sn + p.y * cs) * side));
            cv::fillConvexPoly(bgr, corners, colour, cv::LINE_AA, kSub);
        };
        shape(-0.5, -0.5, 0.5, 0.5, cv::Scalar(40, 200, 230));
        shape(-0.4, 0.1, 0.3, 0.3, cv::Scalar(30, 30, 30));
        shape(0.15, -0.45, 0.45, -0.15, cv::Scalar(250, 250, 250));
    };
}

image::FramePtr frameWith(const Draw& draw, const cv::Point2d& centre, int rowPadding = 0,
                          const cv::Mat& background = grain()) {
    cv::Mat bgr = background.clone();
    if (draw) draw(bgr, centre);
    return frameFromBgr(bgr, 0, rowPadding);
}

NormalizedRect boxAround(const cv::Point2d& c, double side) {
    return {(c.x - side / 2) / kW, 1 - (c.y + side / 2) / kH, side / kW, side / kH};
}

cv::Point2d centreOf(const NormalizedRect& r) { return {(r.x + r.width / 2) * kW, (1 - r.y - r.height / 2) * kH}; }

// Seeds on the first frame and follows the rest, checking each centre against the truth.
void follow(const std::function<Draw(int frame)>& look, const std::function<cv::Point2d(int frame)>& at, int frames,
            double seedSide, double tolerance, const std::string& name, const cv::Mat& background = grain()) {
    const auto tracker = makeTemplateTracker();
    NormalizedRect last = boxAround(at(0), seedSide);
    ASSERT_EQ(tracker->track(*frameWith(look(0), at(0), 0, background), last).observations.size(), 1u) << name;
    for (int i = 1; i < frames; ++i) {
        const Detection d = tracker->track(*frameWith(look(i), at(i), 0, background), last);
        ASSERT_EQ(d.observations.size(), 1u) << name << ", frame " << i << " " << d.error;
        last = d.observations.front().boundingBox;
        const cv::Point2d c = centreOf(last), truth = at(i);
        ASSERT_NEAR(c.x, truth.x, tolerance) << name << ", frame " << i;
        ASSERT_NEAR(c.y, truth.y, tolerance) << name << ", frame " << i;
        EXPECT_NEAR(last.width * kW, seedSide, 1e-6) << name;  // the box keeps its size
    }
}

TEST(TemplateTracker, FollowsAKnownMotionToAFractionOfAPixel) {
    struct Case {
        const char* name;
        double size;
        bool isBall;
        cv::Point2d start, step;  // pixels per frame
        double tolerance;
    };
    const Case cases[] = {
        {"24 px ball, 15 px a frame to the right", 24, true, {100, 360}, {15.1, 0}, 0.2},
        {"24 px box, 30 px a frame to the left", 24, false, {1150, 300}, {-30.3, 0}, 0.2},
        {"48 px ball, slowly down and to the right", 48, true, {200, 200}, {3.37, 1.13}, 0.25},
        {"48 px box, up and to the left", 48, false, {1100, 600}, {-9.71, -4.4}, 0.25},
        {"110 px ball, to the right", 110, true, {150, 400}, {7.43, 0}, 0.5},
        {"110 px box, 25 px a frame to the left", 110, false, {1150, 360}, {-25.27, 0.3}, 0.5},
    };
    for (const Case& c : cases) {
        const Draw draw = c.isBall ? ball(c.size) : box(c.size);
        follow([&](int) { return draw; }, [&](int i) { return c.start + c.step * i; }, 30, c.size + 8, c.tolerance,
               c.name);
    }
}

// A rectangle drawn loosely round the object on a busy scene holds more scene than object: the
// tracker follows what moved, also when the object steps further than its own size between frames.
TEST(TemplateTracker, FollowsWhatMovedInALooseRectangleOnABusyScene) {
    struct Case {
        const char* name;
        Draw draw;
        double size, margin;
        cv::Point2d start, step;
    };
    const Case cases[] = {
        {"24 px ball, 40 px loose, 60 px a frame", ball(24, 20), 24, 40, {120, 330}, {60.3, 0}},
        {"24 px ball, 20 px loose, 57 px a frame to the left", ball(24, 20), 24, 20, {1150, 400}, {-57.2, 0.4}},
        {"48 px box, 40 px loose, 63 px a frame", box(48), 48, 40, {120, 300}, {62.8, 0}},
        {"110 px ball, 40 px loose, 15 px a frame", ball(110, 20), 110, 40, {200, 360}, {15.2, 0}},
    };
    for (const Case& c : cases)
        follow([&](int) { return c.draw; }, [&](int i) { return c.start + c.step * i; }, 14, c.size + 2 * c.margin, 1.0,
               c.name, busy());
}

// The look changes slowly while the object moves: the tracker keeps the object all the way, though
// the seed patch alone no longer matches it well.
TEST(TemplateTracker, FollowsAnObjectWhoseLookChangesSlowly) {
    struct Case {
        const char* name;
        std::function<Draw(int)> look;
        double seedSide;
    };
    const Case cases[] = {
        {"a ball growing from 36 to 48 px", [](int i) { return ball(36 + 0.2 * i); }, 48},
        {"a ball growing from 20 to 29 px", [](int i) { return ball(20 + 0.15 * i); }, 32},
        {"a ball shrinking from 80 to 50 px", [](int i) { return ball(80 - 0.5 * i); }, 88},
        {"a ball fading from bright to the background's shade", [](int i) { return ball(40, 240 - 1.8 * i); }, 48},
        {"a box turning by a third of a degree a frame", [](int i) { return box(50, i / 3.0); }, 58},
    };
    for (const Case& c : cases)
        follow(c.look, [](int i) { return cv::Point2d(150 + 9.3 * i, 360 - 0.7 * i); }, 60, c.seedSide, 2.5, c.name);
}

TEST(TemplateTracker, ReportsTheObjectLostWhenCoveredOrGone) {
    const Draw draw = box(48);
    // Covered: a patch of plain grey over the object, where it should be.
    {
        const auto tracker = makeTemplateTracker();
        NormalizedRect last = boxAround({300, 300}, 56);
        tracker->track(*frameWith(draw, {300, 300}), last);
        const Detection moved = tracker->track(*frameWith(draw, {310, 300}), last);
        ASSERT_EQ(moved.observations.size(), 1u);
        const Draw covered = [&](cv::Mat& bgr, const cv::Point2d& c) {
            draw(bgr, c);
            cv::rectangle(bgr, cv::Rect(280, 260, 80, 80), cv::Scalar(95, 95, 95), cv::FILLED);
        };
        const Detection hidden =
            tracker->track(*frameWith(covered, {320, 300}), moved.observations.front().boundingBox);
        EXPECT_FALSE(hidden.failed()) << hidden.error;
        EXPECT_TRUE(hidden.observations.empty());
    }
    // Leaving over the right edge: the box reaches past it while the object does, then nothing.
    {
        const auto tracker = makeTemplateTracker();
        NormalizedRect last = boxAround({1180, 400}, 56);
        tracker->track(*frameWith(draw, {1180, 400}), last);
        bool pastTheEdge = false;
        int frame = 1;
        for (; frame < 20; ++frame) {
            const cv::Point2d truth(1180 + 12 * frame, 400);
            const Detection d = tracker->track(*frameWith(draw, truth), last);
            ASSERT_FALSE(d.failed()) << d.error;
            if (d.observations.empty()) break;
            last = d.observations.front().boundingBox;
            if (last.x + last.width > 1) pastTheEdge = true;
            if (truth.x + 24 < kW) {
                EXPECT_NEAR(centreOf(last).x, truth.x, 0.5) << frame;  // still whole in the frame
            }
        }
        EXPECT_TRUE(pastTheEdge);
        EXPECT_LT(frame, 20) << "a box was still reported with the object gone";
    }
}

TEST(TemplateTracker, ABoxItDidNotReportStartsANewSequence) {
    const auto tracker = makeTemplateTracker();
    const Draw draw = ball(40);
    const NormalizedRect first = boxAround({200, 200}, 48);
    tracker->track(*frameWith(draw, {200, 200}), first);
    const Detection b = tracker->track(*frameWith(draw, {210, 200}), first);
    ASSERT_EQ(b.observations.size(), 1u);
    EXPECT_NEAR(centreOf(b.observations.front().boundingBox).x, 210, 0.3);
    // Handed the first box again (not the one it reported): that is a new seed, answered as it stands.
    const Detection again = tracker->track(*frameWith(draw, {700, 500}), boxAround({700, 500}, 48));
    ASSERT_EQ(again.observations.size(), 1u);
    EXPECT_NEAR(centreOf(again.observations.front().boundingBox).x, 700, 1e-9);
    EXPECT_EQ(again.observations.front().confidence, 1.0f);
    // It follows from the new seed, with no motion carried over from the old sequence.
    const Detection next = tracker->track(*frameWith(draw, {695, 503}), again.observations.front().boundingBox);
    ASSERT_EQ(next.observations.size(), 1u);
    EXPECT_NEAR(centreOf(next.observations.front().boundingBox).x, 695, 0.3);
    EXPECT_NEAR(centreOf(next.observations.front().boundingBox).y, 503, 0.3);
    EXPECT_GT(next.observations.front().confidence, 0.9f);
}

// Near the frame's edges the window reaches past them: what lies beyond the last column of a row
// (its padding) is never read, so garbage there changes nothing.
TEST(TemplateTracker, ReadsOnlyThePlaneNotTheRowsPadding) {
    const auto withGarbage = [](const image::FramePtr& f) {
        std::vector<uint8_t> luma(f->lumaBytes()), chroma(f->chromaBytes());
        for (int r = 0; r < f->height(); ++r) {
            uint8_t* row = luma.data() + size_t(r) * f->lumaRowBytes();
            std::copy_n(f->luma() + size_t(r) * f->lumaRowBytes(), f->width(), row);
            std::fill(row + f->width(), row + f->lumaRowBytes(), uint8_t(r % 2 ? 255 : 0));
        }
        std::copy_n(f->chroma(), chroma.size(), chroma.begin());
        return image::Frame::nv12(f->width(), f->height(), std::move(luma), f->lumaRowBytes(), std::move(chroma),
                                  f->chromaRowBytes(), 0);
    };
    const Draw draw = box(40);
    const auto tight = makeTemplateTracker(), padded = makeTemplateTracker();
    NormalizedRect lastTight = boxAround({1230, 40}, 48), lastPadded = lastTight;
    for (int i = 0; i < 12; ++i) {  // up and right, out of the top-right corner
        const cv::Point2d at(1230 + 6 * i, 40 - 4 * i);
        const Detection a = tight->track(*frameWith(draw, at), lastTight);
        const Detection b = padded->track(*withGarbage(frameWith(draw, at, 64)), lastPadded);
        ASSERT_EQ(a.observations.size(), b.observations.size()) << i;
        if (a.observations.empty()) break;
        EXPECT_EQ(a.observations.front().boundingBox.x, b.observations.front().boundingBox.x) << i;
        EXPECT_EQ(a.observations.front().boundingBox.y, b.observations.front().boundingBox.y) << i;
        EXPECT_EQ(a.observations.front().confidence, b.observations.front().confidence) << i;
        lastTight = a.observations.front().boundingBox;
        lastPadded = b.observations.front().boundingBox;
    }
}

TEST(TemplateTracker, RefusesSeedsItCannotFollow) {
    const image::FramePtr frame = frameWith(ball(40), {300, 300});
    cv::Mat flat(kH, kW, CV_8UC3, cv::Scalar(90, 90, 90));
    const image::FramePtr plain = frameFromBgr(flat, 0), empty = image::Frame::withoutPixels(0);
    struct Case {
        const char* name;
        const image::Frame& frame;
        NormalizedRect seed;
    };
    const Case cases[] = {
        {"outside the frame", *frame, {1.5, 0.2, 0.1, 0.1}},
        {"no width", *frame, {0.2, 0.2, 0, 0.1}},
        {"3 pixels square", *frame, boxAround({300, 300}, 3)},
        {"only 2 pixels of it inside", *frame, {-0.05, 0.4, 0.05 + 2.0 / kW, 0.1}},
        {"not a number", *frame, {std::nan(""), 0.2, 0.1, 0.1}},
        {"nothing but one shade", *plain, boxAround({300, 300}, 48)},
        {"a frame without pixels", *empty, boxAround({300, 300}, 48)},
    };
    for (const Case& c : cases) {
        const auto tracker = makeTemplateTracker();
        const Detection d = tracker->track(c.frame, c.seed);
        EXPECT_TRUE(d.failed()) << c.name;
        EXPECT_TRUE(d.observations.empty()) << c.name;
        // A refused seed leaves nothing behind: the next good seed starts cleanly.
        const Detection good = tracker->track(*frame, boxAround({300, 300}, 48));
        EXPECT_EQ(good.observations.size(), 1u) << c.name << ": " << good.error;
    }
}

}  // namespace
}  // namespace vision
