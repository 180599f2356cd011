#pragma once
// The one line each replay command prints when the movie gave no speed: why, in the session's
// words, or that nothing crossed.
#include <cstdio>
#include <string>

namespace replay {

inline void sayNothingMeasured(const std::string& reason) {
    std::fprintf(stderr, "quorvex-replay: no speed was measured: %s\n",
                 reason.empty() ? "nothing crossed the picture" : reason.c_str());
}

}  // namespace replay
