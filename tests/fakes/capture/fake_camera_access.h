#pragma once
// Camera permission for tests: any status, and a request the test answers when it likes.
#include <functional>
#include <mutex>

#include "platform/capture/authorization.h"

namespace capture {

class FakeCameraAccess final : public CameraAccess {
public:
    explicit FakeCameraAccess(Authorization status = Authorization::authorized) : status_(status) {}

    void setStatus(Authorization status);
    Authorization status() override;
    // Held until answer(); a request while one is pending replaces it.
    void requestAccess(std::function<void(bool granted)> answer) override;
    bool requestPending();
    int requests();
    // Answers the pending request (the status becomes authorised or denied). False when none is pending.
    bool answer(bool granted);

private:
    std::mutex mutex_;
    Authorization status_;
    std::function<void(bool)> pending_;
    int requests_ = 0;
};

}  // namespace capture
