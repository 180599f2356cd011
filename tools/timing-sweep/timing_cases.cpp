#include "timing_cases.h"

#include <cmath>
#include <cstdio>
#include <system_error>

namespace timingsweep {

namespace {

constexpr double kCrossing = 1.4;  // s into the start clip: after the trigger's first second
constexpr double kAfterCrossing = 1.0;
constexpr double kPhases[] = {0.13, 0.5, 0.81};     // the finish clip's crossing, frames after the start clip's
constexpr double kIntervals[] = {0.3, 0.7, 1.5, 3.0};
constexpr double kFlicker = 0.06;  // the light's swing at 100 Hz

struct Object {
    clips::Shape shape;
    int size, length;  // high, long (px)
    double speed;      // px/s
    double y;          // the path's row
    bool finishFromRight;  // the finish device films it from the other side of the path
    int startScene, finishScene;
};

const Object kObjects[] = {
    {clips::Shape::box, 150, 330, 900, 360, false, 3, 7},
    {clips::Shape::box, 110, 242, 1400, 300, true, 4, 8},
    {clips::Shape::box, 80, 120, 1400, 430, false, 5, 9},
    {clips::Shape::disc, 150, 0, 1400, 360, true, 6, 10},
    {clips::Shape::disc, 110, 0, 900, 360, false, 11, 12},
    {clips::Shape::disc, 80, 0, 900, 250, true, 13, 14},
    // Slower: too little of the band changes from one frame to the next at the default sensitivity.
    {clips::Shape::disc, 110, 0, 600, 360, false, 15, 16},
};

std::string label(const Object& o) {
    char text[64];
    if (o.shape == clips::Shape::box)
        std::snprintf(text, sizeof text, "box %dx%d %.0fpx/s", o.length, o.size, o.speed);
    else
        std::snprintf(text, sizeof text, "ball %d %.0fpx/s", o.size, o.speed);
    return text;
}

// A clip whose object's front is on the line at `crossing` s.
clips::SpeedClip clip(const Object& o, double rate, double crossing, bool fromRight, int scene, double flicker) {
    clips::SpeedClip c;
    c.rate = rate;
    c.seconds = kCrossing + kAfterCrossing;
    c.shape = o.shape;
    c.size = o.size;
    c.length = o.length;
    c.y = o.y;
    c.sceneSeed = scene;
    c.posts = 4;
    c.flicker = flicker;
    c.speed = fromRight ? -o.speed : o.speed;
    c.startX = fromRight ? kLine + c.halfLength() + o.speed * crossing : kLine - c.halfLength() - o.speed * crossing;
    return c;
}

void addPairs(const std::string& group, double rate, double flicker, const std::vector<Object>& objects,
              std::vector<Pair>& out) {
    for (const Object& o : objects)
        for (double phase : kPhases)
            for (double interval : kIntervals) {
                Pair p;
                p.group = group;
                p.object = label(o);
                p.startCrossing = kCrossing;
                p.finishCrossing = kCrossing + phase / rate;
                p.start = clip(o, rate, p.startCrossing, false, o.startScene, flicker);
                p.finish = clip(o, rate, p.finishCrossing, o.finishFromRight, o.finishScene, flicker);
                p.interval = interval;
                // The start clip's crossing comes at startCrossing - offset on the finish clip's clock.
                p.offset = interval - (p.finishCrossing - p.startCrossing);
                char name[160];
                std::snprintf(name, sizeof name, "%s/%s/phase%.2f/%.1fs", group.c_str(), p.object.c_str(), phase,
                              interval);
                p.name = name;
                out.push_back(p);
            }
}

// Nothing but the flickering light, at each sensitivity.
void addDark(std::vector<Pair>& out) {
    for (float sensitivity : {0.8f, 0.9f, 0.95f}) {
        Object none{clips::Shape::disc, 2, 0, 0, 360, false, 3, 7};
        Pair p;
        p.group = "30 fps flicker";
        p.object = "none";
        p.start = clip(none, 30, 0, false, none.startScene, kFlicker);
        p.finish = clip(none, 30, 0, false, none.finishScene, kFlicker);
        for (clips::SpeedClip* c : {&p.start, &p.finish}) {
            c->startX = -1000;  // off the picture
            c->seconds = 2.5;  // a light on mains fired the band 1.07 and 2.17 s into such a clip
        }
        p.sensitivity = sensitivity;
        p.interval = 1;
        p.offset = 1;
        char name[64];
        std::snprintf(name, sizeof name, "dark/flicker/sensitivity%.2f", sensitivity);
        p.name = name;
        out.push_back(p);
    }
}

bool wanted(const std::vector<std::string>& groups, const char* group) {
    if (groups.empty()) return true;
    for (const std::string& g : groups)
        if (g == group) return true;
    return false;
}

}  // namespace

std::vector<Pair> timingPairs(const std::vector<std::string>& groups) {
    std::vector<Pair> out;
    const std::vector<Object> all(std::begin(kObjects), std::end(kObjects));
    if (wanted(groups, "30")) addPairs("30 fps", 30, 0, all, out);
    if (wanted(groups, "60")) addPairs("60 fps", 60, 0, all, out);
    if (wanted(groups, "flicker")) addPairs("30 fps flicker", 30, kFlicker, {kObjects[0], kObjects[3], kObjects[4]}, out);
    if (wanted(groups, "dark")) addDark(out);
    return out;
}

Outcome runPair(const Pair& pair, const std::filesystem::path& folder, int decoderThreads) {
    Outcome o;
    std::string paths[2];
    const clips::SpeedClip* specs[2] = {&pair.start, &pair.finish};
    for (int i = 0; i < 2; ++i) {
        const std::filesystem::path file = folder / clips::clipFileName(*specs[i]);
        paths[i] = file.string();
        std::error_code ec;
        if (std::filesystem::exists(file, ec)) continue;
        const std::filesystem::path part = folder / ("part-" + clips::clipFileName(*specs[i]));
        if (!clips::writeSpeedClip(part.string(), *specs[i], &o.reason)) {
            o.failed = true;
            return o;
        }
        std::filesystem::rename(part, file, ec);
    }
    replay::TimingOptions options;
    options.startMovie = paths[0];
    options.finishMovie = paths[1];
    options.offset = pair.offset;
    options.distance = 20;
    options.unit = 4;  // the time itself
    options.sensitivity = pair.sensitivity;
    options.decoderThreads = decoderThreads;
    o.run = replay::measureTiming(options);
    if (o.run.status != 0) {
        o.failed = true;
        o.reason = "the replay failed";
    }
    return o;
}

}  // namespace timingsweep
