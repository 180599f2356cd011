#include "sweep_cases.h"

#include <algorithm>
#include <cmath>

namespace sweep {

namespace {

constexpr double kSpeeds[] = {150, 350, 700, 1400, 2200, 3600};  // pixels a second of the 1280 x 720 frame
constexpr double kRates[] = {25, 30};  // frames a second
constexpr double kLead = 0.6;   // seconds before the object reaches the picture (the detector warms up)
constexpr double kTail = 0.5;   // seconds after it has left

struct Shape {
    int width, height;
};

// A crossing of the picture `shape` in the time a 16:9 picture is crossed at `presetSpeed` pixels
// a second, with an object of `presetSize` pixels as the 1280 x 720 frame shows it (the camera
// fits the picture into the frame with its aspect kept): every shape shows the object alike, for
// as many frames, so only the shape differs.
SweepCase crossing(const std::string& group, Shape shape, double presetSpeed, int presetSize, clips::Shape form,
                   double rate, int scene, bool fromRight) {
    const double scale = std::min(1280.0 / shape.width, 720.0 / shape.height);  // frame pixels per clip pixel
    clips::SpeedClip c;
    c.width = shape.width;
    c.height = shape.height;
    c.rate = rate;
    c.size = int(std::lround(presetSize / scale)) & ~1;
    c.shape = form;
    c.h264 = true;
    c.sceneSeed = scene;
    c.posts = 3;
    const double speed = presetSpeed * shape.width / 1280;
    c.speed = fromRight ? -speed : speed;
    const double off = c.size / 2.0 + 2 + speed * kLead;
    c.startX = fromRight ? shape.width + off : -off;
    c.y = shape.height / 2.0;
    c.seconds = kLead + (shape.width + c.size + 4) / speed + kTail;

    SweepCase k;
    k.group = group;
    k.clip = c;
    k.truth = speed / shape.width * 2 * kDistance * std::tan(kViewAngle * M_PI / 360);
    k.part = std::to_string(int(presetSpeed)) + " px/s";
    k.name = group + "/" + std::to_string(shape.width) + "x" + std::to_string(shape.height) + "/scene" +
             std::to_string(scene) + "/" + (form == clips::Shape::disc ? "ball" : "box") + std::to_string(presetSize) +
             "/" + std::to_string(int(rate)) + "fps/" + (fromRight ? "-" : "+") + std::to_string(int(presetSpeed)) +
             "px/s";
    return k;
}

std::string fps(double rate) { return std::to_string(int(rate)) + " fps"; }

void addGroup(const std::string& group, std::vector<SweepCase>& out) {
    const Shape wide{1280, 720};
    const clips::Shape forms[] = {clips::Shape::disc, clips::Shape::box};
    auto each = [&](auto&& add) {
        for (double speed : kSpeeds)
            for (bool fromRight : {false, true})
                for (clips::Shape form : forms) add(speed, fromRight, form);
    };
    if (group == "clean") {
        for (int scene : {1, 2, 3})
            for (double rate : kRates)
                each([&](double v, bool r, clips::Shape f) { out.push_back(crossing(group, wide, v, 60, f, rate, scene, r)); });
    } else if (group == "flicker") {
        // At 30 frames a second the 100 Hz swing shows as a 10 Hz beat. At 25 every frame catches the
        // light at the same point of its swing, so such clips would only repeat the clean ones.
        for (int scene : {1, 2, 3})
            each([&](double v, bool r, clips::Shape f) {
                SweepCase k = crossing(group, wide, v, 60, f, 30, scene, r);
                k.clip.flicker = 0.06;
                k.part = "scene " + std::to_string(scene);
                out.push_back(k);
            });
    } else if (group == "aspect") {
        for (Shape shape : {Shape{960, 720}, Shape{640, 480}, Shape{1080, 720}})
            for (double rate : kRates)
                each([&](double v, bool r, clips::Shape f) {
                    SweepCase k = crossing(group, shape, v, 60, f, rate, 1, r);
                    k.part = std::to_string(shape.width) + " x " + std::to_string(shape.height) + ", " + fps(rate);
                    out.push_back(k);
                });
    } else if (group == "portrait") {
        for (double rate : kRates)
            each([&](double v, bool r, clips::Shape f) {
                SweepCase k = crossing(group, {720, 1280}, v, 60, f, rate, 1, r);
                k.part = fps(rate);
                out.push_back(k);
            });
    } else if (group == "sizes") {
        for (int size : {24, 40, 60, 200})
            for (double rate : kRates)
                each([&](double v, bool r, clips::Shape f) {
                    SweepCase k = crossing(group, wide, v, size, f, rate, 2, r);
                    k.part = std::to_string(size) + " px, " + fps(rate);
                    out.push_back(k);
                });
    }
}

}  // namespace

const std::vector<std::string>& groupNames() {
    static const std::vector<std::string> names = {"clean", "flicker", "aspect", "portrait", "sizes"};
    return names;
}

std::vector<SweepCase> sweepCases(const std::vector<std::string>& groups) {
    std::vector<SweepCase> out;
    for (const std::string& g : groupNames())
        if (groups.empty() || std::find(groups.begin(), groups.end(), g) != groups.end()) addGroup(g, out);
    return out;
}

}  // namespace sweep
