/*
 * Keeps a permission request until the test answers it. One mutex guards the status, the held
 * callback and the request count.
 */
#include "fakes/capture/fake_camera_access.h"

namespace capture {

void FakeCameraAccess::setStatus(Authorization status) {
    std::lock_guard lock(mutex_);
    status_ = status;
}

Authorization FakeCameraAccess::status() {
    std::lock_guard lock(mutex_);
    return status_;
}

void FakeCameraAccess::requestAccess(std::function<void(bool granted)> answer) {
    std::lock_guard lock(mutex_);
    pending_ = std::move(answer);
    ++requests_;
}

bool FakeCameraAccess::requestPending() {
    std::lock_guard lock(mutex_);
    return pending_ != nullptr;
}

int FakeCameraAccess::requests() {
    std::lock_guard lock(mutex_);
    return requests_;
}

bool FakeCameraAccess::answer(bool granted) {
    std::function<void(bool)> pending;
    {
        std::lock_guard lock(mutex_);
        if (!pending_) return false;
        pending = std::move(pending_);
        // A moved-from std::function has an unspecified state, so it is emptied explicitly for
        // requestPending().
        pending_ = nullptr;
        status_ = granted ? Authorization::authorized : Authorization::denied;
    }
    // Called with the mutex released and the status already updated, so the callback may call
    // status() or requestAccess() without deadlock.
    pending(granted);
    return true;
}

}  // namespace capture
