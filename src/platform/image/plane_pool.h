#pragma once
// A few pixel planes kept for reuse: a picture's buffer comes back to the pool when the last frame
// holding it lets go (on any thread), so a stream of same-sized pictures neither allocates nor
// clears memory per picture. A reused plane holds its last picture: the taker overwrites it.
#include <cstddef>
#include <cstdint>
#include <memory>
#include <mutex>
#include <vector>

namespace image {

class PlanePool {
public:
    explicit PlanePool(size_t keep = 4);

    // A plane of exactly `bytes` bytes, free for the caller to write until it is shared.
    std::shared_ptr<std::vector<uint8_t>> take(size_t bytes);

private:
    struct Store {
        std::mutex mutex;
        std::vector<std::unique_ptr<std::vector<uint8_t>>> free;
        size_t keep;
    };
    std::shared_ptr<Store> store_;  // planes still out hold it weakly: the pool may go first
};

}  // namespace image
