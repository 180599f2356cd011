#pragma once
// A capture session: one camera input and the outputs its frames go to.
#include <atomic>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "platform/capture/camera.h"
#include "platform/capture/output.h"

namespace capture {

// Set-up calls come from one thread (the main queue); stop() may also come from a frame handler.
class Session {
public:
    Session() = default;
    ~Session();  // stops
    Session(const Session&) = delete;
    Session& operator=(const Session&) = delete;

    // One input at a time: a second is refused until removeInputs().
    bool canAddInput(const std::shared_ptr<Camera>& camera) const;
    bool addInput(std::shared_ptr<Camera> camera, std::string* error = nullptr);
    void removeInputs();
    std::shared_ptr<Camera> input() const;

    // Each output once.
    bool canAddOutput(const std::shared_ptr<Output>& output) const;
    bool addOutput(std::shared_ptr<Output> output);
    void removeOutputs();

    // Input and output changes between begin and commit take effect together: a running session
    // pauses its camera at begin and resumes with the new input at commit.
    void beginConfiguration();
    bool commitConfiguration(std::string* error = nullptr);

    bool start(std::string* error = nullptr);
    // Joins the capture thread and waits for the outputs' work in flight; no frame arrives after.
    // Safe from a frame handler.
    void stop();
    bool isRunning() const;

    // A failure while running (camera unplugged, movie unreadable), on the capture thread. The
    // session is then no longer running; the handler must not stop it synchronously.
    void setRuntimeErrorHandler(std::function<void(const std::string&)> handler);

private:
    bool startLocked(std::string* error);
    void stopLocked();
    static void stopAll(Camera* input, const std::vector<std::shared_ptr<Output>>& outputs);
    void setRoutesLocked();
    void route(const image::FramePtr& frame);

    mutable std::mutex mutex_;        // the fields below, not the routing
    std::shared_ptr<Camera> input_;
    std::vector<std::shared_ptr<Output>> outputs_;
    bool running_ = false;            // wanted to run
    bool configuring_ = false;
    std::function<void(const std::string&)> errorHandler_;
    std::function<void(const std::string&)> runningErrorHandler_;  // the capture thread's copy

    std::mutex routeMutex_;           // the capture thread's view of the outputs
    std::shared_ptr<const std::vector<std::shared_ptr<Output>>> routes_;
    bool lossless_ = false;
    std::atomic<bool> failed_{false};
};

}  // namespace capture
