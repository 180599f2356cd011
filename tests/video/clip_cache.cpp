#include "clip_cache.h"

#include <gtest/gtest.h>

#include <map>
#include <mutex>
#include <tuple>

#include "support/test_env.h"

namespace videotest {

std::string clipFile(const SpeedClip& clip) {
    static std::mutex mutex;
    static std::map<std::tuple<double, double, double, double, double, int, int>, std::string> made;
    const auto key = std::make_tuple(clip.rate, clip.seconds, clip.speed, clip.startX, clip.y, clip.size,
                                     static_cast<int>(clip.shape));
    std::lock_guard lock(mutex);
    if (auto it = made.find(key); it != made.end()) return it->second;
    static const auto dir = testenv::freshDir("clips");
    const std::string path = (dir / ("clip" + std::to_string(made.size()) + ".mov")).string();
    std::string error;
    EXPECT_TRUE(writeSpeedClip(path, clip, &error)) << error;
    made[key] = path;
    return path;
}

}  // namespace videotest
