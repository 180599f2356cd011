#pragma once
// The pairs of crossings the two-device timing is measured against: the start device and the finish
// device each film the same object cross its band on a textured scene of its own, the finish clip
// at a fraction of a frame from the start clip's frames, and the pair is replayed with the start
// clip's clock offset so that the object takes a known time from the one line to the other.
#include <filesystem>
#include <string>
#include <vector>

#include "replay_timing.h"
#include "support/speed_clip.h"

namespace timingsweep {

// The line each device times: where the band's two columns of strips meet, the picture's middle.
inline constexpr double kLine = 640;

struct Pair {
    std::string group;  // the frame rate and the light: "30 fps", "60 fps", "30 fps flicker"
    std::string object; // "box 330x150 900px/s" and the like; "none" for an empty scene
    std::string name;   // unique
    clips::SpeedClip start, finish;
    double startCrossing = 0, finishCrossing = 0;  // each clip's moment the front is on the line, s
    double interval = 0;                           // the truth: finish minus start, s
    double offset = 0;                             // the start clip's clock minus the finish clip's
    float sensitivity = 0.8f;
    double frameTime() const { return 1 / start.rate; }
};

// Every pair of the named groups ("30", "60", "flicker", "dark" (flicker, no object)), in a fixed
// order; all when `groups` is empty.
std::vector<Pair> timingPairs(const std::vector<std::string>& groups = {});

struct Outcome {
    replay::TimingRun run;
    bool failed = false;  // a clip could not be written, or the replay failed
    std::string reason;
};

// Writes the pair's clips into `folder` (a clip made before for the same parameters is used
// again) and replays them.
Outcome runPair(const Pair& pair, const std::filesystem::path& folder, int decoderThreads = 0);

}  // namespace timingsweep
