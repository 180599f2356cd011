// The replay tool over a 10 s, 30 fps movie in object mode, against real time.
#include <benchmark/benchmark.h>

#include <cstdlib>
#include <filesystem>
#include <string>
#include <unistd.h>

#include "clip_maker.h"

namespace {

namespace fs = std::filesystem;

constexpr double kClipSeconds = 10;

const std::string& clip() {
    static const std::string path = [] {
        const fs::path dir = fs::temp_directory_path() / ("quorvex-replay-bench2-" + std::to_string(::getpid()));
        fs::create_directories(dir);
        livetest::ClipSpec spec;
        spec.duration = kClipSeconds;
        spec.crossings = {{0.5, 8}, {5.5, -10}};
        spec.mjpeg = false;  // as recorded movies are
        std::string error;
        const std::string file = (dir / "clip.mov").string();
        if (!livetest::writeClip(file, spec, &error)) std::abort();
        return file;
    }();
    return path;
}

void BM_ReplayObjectMode(benchmark::State& state) {
    const std::string tool = (fs::read_symlink("/proc/self/exe").parent_path() / "quorvex-replay").string();
    const std::string cmd = "'" + tool + "' live --movie '" + clip() +
                            "' --distance 20 --hfov 60 --auto-reset >/dev/null 2>&1";
    for (auto _ : state) {
        if (std::system(cmd.c_str()) != 0) state.SkipWithError("the replay failed");
    }
    state.counters["x_real_time"] =
        benchmark::Counter(kClipSeconds * double(state.iterations()), benchmark::Counter::kIsRate);
}
BENCHMARK(BM_ReplayObjectMode)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(5);

}  // namespace
