// The results log at its sizes: logging one result (written and on disk) at 1,000, 10,000 and
// 100,000 entries, and reading the whole log for the results screen at 100,000.
#include <benchmark/benchmark.h>

#include <filesystem>
#include <map>
#include <string>
#include <unistd.h>

#include "live/live_log.h"
#include "platform/store/entry_log.h"
#include "platform/store/user_defaults.h"

namespace {

namespace fs = std::filesystem;

live::LiveLogEntry sampleEntry(size_t n) {
    return live::makeLiveLogEntry(1.7e9 + double(n) * 37, std::to_string(40 + n % 30) + ".4", "km/h",
                                  n % 3 == 0 ? "IMG_20261217_" + std::to_string(100000 + n) + ".jpg" : "",
                                  "1.2 / 0.70");
}

// A records folder whose log holds `size` entries, made once per size (on the disk the temporary
// folder is on: the cost of a write is mostly its flush to the disk). The entries come in as an older
// version's log in defaults.json, moved over in one go.
struct LogFolder {
    fs::path dir;
    std::unique_ptr<store::UserDefaults> defaults;

    explicit LogFolder(size_t size)
        : dir(fs::temp_directory_path() / ("quorvex-store-bench-" + std::to_string(::getpid()) + "-" +
                                           std::to_string(size))) {
        fs::remove_all(dir);
        fs::create_directories(dir);
        {
            store::Array old;
            old.reserve(size);
            for (size_t n = 0; n < size; ++n) old.emplace_back(live::toDictionary(sampleEntry(n)));
            store::UserDefaults(dir / "defaults.json").set(live::kLiveLogKey, store::Value(std::move(old)));
        }
        defaults = std::make_unique<store::UserDefaults>(dir / "defaults.json");
        live::liveLog(*defaults).flush();
    }
    ~LogFolder() {
        defaults.reset();
        fs::remove_all(dir);
    }
};

LogFolder& folder(size_t size) {
    static std::map<size_t, std::unique_ptr<LogFolder>> folders;
    auto& f = folders[size];
    if (!f) f = std::make_unique<LogFolder>(size);
    return *f;
}

// One result logged, timed until it is on disk.
void BM_LogOneResult(benchmark::State& state) {
    LogFolder& f = folder(size_t(state.range(0)));
    store::EntryLog& log = live::liveLog(*f.defaults);
    size_t n = 0;
    for (auto _ : state) {
        live::appendLiveLog(*f.defaults, sampleEntry(n++));
        if (!log.flush()) state.SkipWithError("the log was not written");
    }
    state.counters["entries"] = double(log.entries().size());
}
BENCHMARK(BM_LogOneResult)->Arg(1000)->Arg(10000)->Arg(100000)->Unit(benchmark::kMillisecond)->Iterations(200);

// What the results screen does when it opens: the whole log, as records.
void BM_ReadWholeLog(benchmark::State& state) {
    LogFolder& f = folder(size_t(state.range(0)));
    size_t entries = 0;
    for (auto _ : state) {
        const auto log = live::loadLiveLog(*f.defaults);
        entries = log.size();
        benchmark::DoNotOptimize(log.data());
    }
    state.counters["entries"] = double(entries);
}
BENCHMARK(BM_ReadWholeLog)->Arg(100000)->Unit(benchmark::kMillisecond)->Iterations(5);

}  // namespace
