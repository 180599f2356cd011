#pragma once
// A camera authorisation for tests: a set status, and requests held until the test answers them.
#include <mutex>
#include <utility>
#include <vector>

#include "kit/camera_authorization.h"

namespace kit {

class FakeCameraAuthorization final : public CameraAuthorization {
public:
    explicit FakeCameraAuthorization(CameraAuthorizationStatus status = CameraAuthorizationStatus::authorized)
        : status_(status) {}

    void setStatus(CameraAuthorizationStatus status) {
        std::lock_guard lock(mutex_);
        status_ = status;
    }
    CameraAuthorizationStatus status() override {
        std::lock_guard lock(mutex_);
        return status_;
    }
    void requestAccess(std::function<void(bool)> answer) override {
        std::lock_guard lock(mutex_);
        pending_.push_back(std::move(answer));
    }

    size_t pendingRequests() const {
        std::lock_guard lock(mutex_);
        return pending_.size();
    }
    // Answers every waiting request on the calling thread; the status follows the answer.
    void answer(bool granted) {
        std::vector<std::function<void(bool)>> waiting;
        {
            std::lock_guard lock(mutex_);
            waiting.swap(pending_);
            status_ = granted ? CameraAuthorizationStatus::authorized : CameraAuthorizationStatus::denied;
        }
        for (auto& fn : waiting) fn(granted);
    }

private:
    mutable std::mutex mutex_;
    CameraAuthorizationStatus status_;
    std::vector<std::function<void(bool)>> pending_;
};

}  // namespace kit
