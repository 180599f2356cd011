#pragma once
// One generated crossing measured: its clip written and replayed through the Live Speed session.
#include <filesystem>
#include <string>

#include "sweep_cases.h"

namespace sweep {

struct Outcome {
    enum Kind { number, refused, nothing, failed } kind = nothing;
    double speed = 0;    // m/s, of a number or of a refused fit
    double error = 0;    // the speed's error, a fraction of the truth
    size_t points = 0;   // of the ended track
    std::string reason;  // the refusal in words, the failure, or the alert of no result
};

struct RunOptions {
    bool points = false;     // the replay logs each ended track
    int decoderThreads = 0;  // 0: as many as the decoder chooses
    bool keepClip = false;
};

// Writes the case's clip to `clip`, replays it lossless and lock-stepped, and says what came of the
// first measurement that ended. One run at a time in a process.
Outcome runCase(const SweepCase& k, const std::filesystem::path& clip, const RunOptions& options = {});

}  // namespace sweep
