#pragma once
// Handles that stop work which has not run yet.
#include <atomic>
#include <functional>
#include <memory>

namespace dispatch {

// Returned by delayed and repeating calls. Copies share one flag; cancel() is safe from any thread
// and stops every run that has not started yet. A default-constructed handle cancels nothing.
class Cancel {
public:
    Cancel() = default;
    static Cancel make() { Cancel c; c.flag_ = std::make_shared<std::atomic<bool>>(false); return c; }
    void cancel() const { if (flag_) flag_->store(true); }
    bool cancelled() const { return flag_ && flag_->load(); }

private:
    std::shared_ptr<std::atomic<bool>> flag_;
};

// Owned by a screen or a worker: wrap() gives callbacks that do nothing once the owner is gone
// (or end() was called). Check and run must happen on the same thread that ends the lifetime,
// normally the main queue.
class Lifetime {
public:
    Lifetime() : alive_(std::make_shared<std::atomic<bool>>(true)) {}
    ~Lifetime() { end(); }
    Lifetime(const Lifetime&) = delete;
    Lifetime& operator=(const Lifetime&) = delete;

    void end() { alive_->store(false); }
    bool alive() const { return alive_->load(); }

    template <typename Fn>
    auto wrap(Fn fn) const {
        return [alive = alive_, fn = std::move(fn)](auto&&... args) mutable {
            if (alive->load()) fn(std::forward<decltype(args)>(args)...);
        };
    }

private:
    std::shared_ptr<std::atomic<bool>> alive_;
};

}  // namespace dispatch
