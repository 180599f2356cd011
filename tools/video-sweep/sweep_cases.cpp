#include "sweep_cases.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <random>
#include <sstream>
#include <utility>

namespace sweep {
namespace {

constexpr double kWidth = 1280;

// A clip whose object starts just off its entry edge; the in point where it has entered, `inGap`
// pixels from the edge, the out point `travel` pixels further on.
SweepCase placed(double rate, double speed, int size, clips::Shape shape, double y, double inGap, double travel,
                 unsigned seed) {
    SweepCase c;
    c.clip.rate = rate;
    c.clip.speed = speed;
    c.clip.size = size;
    c.clip.shape = shape;
    c.clip.y = y;
    c.clip.seed = seed;
    const double v = std::abs(speed), half = size / 2.0;
    const double entry = speed > 0 ? 0 : kWidth, dir = speed > 0 ? 1 : -1;
    c.clip.startX = entry - dir * (half + 2);
    c.inFrame = static_cast<int>(std::ceil((half + 2 + half + inGap) / v * rate));
    // The out point keeps the whole object in the picture.
    const double most = kWidth - size - 10 - (half + inGap);
    c.outFrame = c.inFrame + static_cast<int>(std::lround(std::min(travel, most) / v * rate));
    c.clip.seconds = c.outFrame / rate + 0.25;
    c.boxSide = size + 12;
    std::ostringstream name;
    name << rate << "fps " << v << "px/s " << size << "px " << (shape == clips::Shape::disc ? "ball" : "box") << ' '
         << (speed > 0 ? "right" : "left") << " #" << seed;
    c.name = name.str();
    return c;
}

}  // namespace

double SweepCase::truth() const { return std::abs(clip.speed); }

std::vector<SweepCase> sweepCases() {
    std::vector<SweepCase> out;
    unsigned seed = 1;
    for (double rate : {120.0, 240.0})
        for (double speed : {900.0, 1800.0, 3600.0})
            for (int size : {24, 48, 110})
                for (int dir : {1, -1}) {
                    std::mt19937 random(seed);
                    const clips::Shape shape = ((seed + 1) / 2) % 2 ? clips::Shape::disc : clips::Shape::box;
                    const double y = std::uniform_real_distribution<double>(150, 570)(random);
                    const double inGap = std::uniform_real_distribution<double>(5, 150)(random);
                    const double travel = std::uniform_real_distribution<double>(0.45, 0.8)(random) * kWidth;
                    // The rectangle: snug round the object, up to the untouched starting one (144 px).
                    const double side =
                        std::uniform_real_distribution<double>(size + 8, std::max(size + 40.0, 144.0))(random);
                    out.push_back(placed(rate, dir * speed, size, shape, std::round(y), std::round(inGap), travel, seed));
                    out.back().boxSide = std::round(side);
                    ++seed;
                }
    // A 3000 px/s ball marked at the left edge (its near side 20 px outside, at, or 8 px inside the
    // picture), its out point 60 frames later.
    unsigned edgeSeed = 100;
    for (int size : {24, 48, 110})
        for (double gap : {-20.0, 0.0, 8.0}) {
            SweepCase edge = placed(240, 3000, size, clips::Shape::disc, 360, gap, 0, edgeSeed++);
            edge.outFrame = edge.inFrame + 60;
            edge.clip.seconds = edge.outFrame / edge.clip.rate + 0.25;
            edge.name += " (edge, 60 frames)";
            out.push_back(edge);
        }
    // Fast objects marked while they enter the picture, some still half outside, with rectangles
    // up to the untouched starting one; the out point 60 frames (120 fps: 30) later.
    for (unsigned seed = 500; seed < 524; ++seed) {
        std::mt19937 random(seed);
        const int size = std::array<int, 3>{24, 48, 110}[seed % 3];
        const double speed = std::uniform_real_distribution<double>(2000, 3600)(random) * ((seed / 3) % 2 ? -1 : 1);
        const double gap = std::uniform_real_distribution<double>(-25, 40)(random);
        const double rate = seed % 4 == 0 ? 120 : 240;
        const clips::Shape shape = (seed / 6) % 2 ? clips::Shape::disc : clips::Shape::box;
        SweepCase e = placed(rate, std::round(speed), size, shape, 360, std::round(gap), 0, seed);
        e.outFrame = e.inFrame + (rate == 240 ? 60 : 30);
        e.clip.seconds = e.outFrame / rate + 0.25;
        e.boxSide = std::round(std::uniform_real_distribution<double>(100, 150)(random));
        e.name += " (entering)";
        out.push_back(e);
    }
    // A 3000 px/s ball marked roughly: the rectangle up to 40 px off its centre at either point.
    unsigned roughSeed = 600;
    for (int size : {24, 48})
        for (const auto& [inOffset, outOffset] : {std::pair{-40.0, 0.0}, {-20.0, 40.0}, {20.0, -40.0}, {40.0, 40.0}}) {
            SweepCase rough = placed(240, 3000, size, clips::Shape::disc, 360, 60, 0, roughSeed++);
            rough.outFrame = rough.inFrame + 60;
            rough.clip.seconds = rough.outFrame / rough.clip.rate + 0.25;
            rough.boxSide = size + 12;
            rough.inOffset = inOffset;
            rough.outOffset = outOffset;
            std::ostringstream marks;
            marks << " (rough marks " << std::showpos << inOffset << "/" << outOffset << " px)";
            rough.name += marks.str();
            out.push_back(rough);
        }
    // Busy scenes, as held-out footage has them (see busyCases).
    for (SweepCase& c : busyCases()) out.push_back(std::move(c));
    return out;
}

std::vector<SweepCase> busyCases() {
    std::vector<SweepCase> out;
    // Each clip is marked with rectangles from snug to 40 px loose on every side.
    const auto margins = [&out](const SweepCase& c, std::initializer_list<int> loose) {
        for (int margin : loose) {
            SweepCase m = c;
            m.boxSide = c.clip.size + 2 * margin;
            m.name += " margin " + std::to_string(margin) + "px";
            out.push_back(m);
        }
    };
    const auto busy = [](SweepCase& c) {
        c.clip.busy = true;
        c.clip.sceneSeed = int(c.clip.seed);
        c.clip.posts = 5;
        c.clip.exposure = 0.004;
        c.clip.h264 = true;
        c.clip.quality = 76;
        c.name += " busy";
    };
    unsigned seed = 700;
    // A 110 px ball over the whole way a user would mark.
    for (double rate : {120.0, 240.0})
        for (double speed : {900.0, 1800.0, 3600.0})
            for (int dir : {1, -1}) {
                std::mt19937 random(seed);
                const double y = std::uniform_real_distribution<double>(200, 520)(random);
                const double inGap = std::uniform_real_distribution<double>(10, 120)(random);
                const double travel = std::uniform_real_distribution<double>(0.5, 0.8)(random) * kWidth;
                SweepCase c = placed(rate, dir * speed, 110, clips::Shape::disc, std::round(y), std::round(inGap),
                                     travel, seed++);
                busy(c);
                margins(c, {0, 6, 12, 20, 30, 40});
            }
    // Smaller balls on such scenes.
    for (double rate : {120.0, 240.0})
        for (int size : {24, 48}) {
            std::mt19937 random(seed);
            const double y = std::uniform_real_distribution<double>(200, 520)(random);
            SweepCase c = placed(rate, size == 24 ? 2400 : -1500, size, clips::Shape::disc, std::round(y), 40,
                                 0.6 * kWidth, seed++);
            busy(c);
            margins(c, {0, 20, 40});
        }
    // Balls that move 56 to 63 px between frames (a movie keeping every 10th frame), on a plain
    // scene and on a busy one.
    for (const auto& [rate, speed] : {std::pair{24.0, 1440.0}, {30.0, -1740.0}, {24.0, 1500.0}, {30.0, 1890.0}})
        for (int size : {24, 48})
        for (bool isBusy : {false, true}) {
            SweepCase c = placed(rate, speed, size, clips::Shape::disc, 360, 30, 0.75 * kWidth, seed++);
            c.name += " (large steps)";
            if (isBusy) busy(c);
            margins(c, {0, 20, 40});
        }
    return out;
}

}  // namespace sweep
