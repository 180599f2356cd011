/*
 * Lends out planes whose deleter brings them back to a shared, mutex-guarded free list. take looks
 * there for a plane of the exact size and allocates only when none fits.
 */
#include "platform/image/plane_pool.h"

#include <utility>

namespace image {

PlanePool::PlanePool(size_t keep) : store_(std::make_shared<Store>()) { store_->keep = keep; }

std::shared_ptr<std::vector<uint8_t>> PlanePool::take(size_t bytes) {
    std::unique_ptr<std::vector<uint8_t>> plane;
    {
        std::lock_guard lock(store_->mutex);
        auto& free = store_->free;
        for (auto it = free.begin(); it != free.end(); ++it) {
            if ((*it)->size() == bytes) {
                plane = std::move(*it);
                free.erase(it);
                break;
            }
        }
    }
    // Allocated after the lock is released, so other threads need not wait for the memory to be
    // cleared.
    if (!plane) plane = std::make_unique<std::vector<uint8_t>>(bytes);
    std::weak_ptr<Store> home = store_;
    return {plane.release(), [home](std::vector<uint8_t>* p) {
                // Owns the plane from the start: if the pool is gone, leaving the deleter frees
                // it.
                std::unique_ptr<std::vector<uint8_t>> back(p);
                if (const auto store = home.lock()) {
                    std::lock_guard lock(store->mutex);
                    // Planes of another size are of a picture size gone by: the newest are kept.
                    if (store->free.size() >= store->keep) store->free.erase(store->free.begin());
                    store->free.push_back(std::move(back));
                }
            }};
}

}  // namespace image
