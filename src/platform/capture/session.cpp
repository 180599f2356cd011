/*
 * Connects one camera to a list of outputs and starts and stops them together. Two locks share the
 * work: mutex_ guards the configuration and is held through starts and most stops, while
 * routeMutex_ guards only what the capture thread reads for each frame. Frames therefore keep
 * flowing while another call holds mutex_. running_ records that the session is wanted, and stays
 * set while a configuration has the camera stopped.
 */
#include "platform/capture/session.h"

#include <algorithm>

namespace capture {

Session::~Session() { stop(); }

bool Session::canAddInput(const std::shared_ptr<Camera>& camera) const {
    std::lock_guard lock(mutex_);
    return camera && !input_;
}

bool Session::addInput(std::shared_ptr<Camera> camera, std::string* error) {
    std::lock_guard lock(mutex_);
    if (!camera) {
        if (error) *error = "no camera to add";
        return false;
    }
    if (input_) {
        if (error) *error = "the session already has an input";
        return false;
    }
    input_ = std::move(camera);
    // Within a configuration the camera is only stored; commitConfiguration() starts it.
    if (running_ && !configuring_) return startLocked(error);
    return true;
}

void Session::removeInputs() {
    std::lock_guard lock(mutex_);
    if (running_ && !configuring_) stopLocked();
    input_.reset();
}

std::shared_ptr<Camera> Session::input() const {
    std::lock_guard lock(mutex_);
    return input_;
}

bool Session::canAddOutput(const std::shared_ptr<Output>& output) const {
    std::lock_guard lock(mutex_);
    return output && std::find(outputs_.begin(), outputs_.end(), output) == outputs_.end();
}

bool Session::addOutput(std::shared_ptr<Output> output) {
    std::lock_guard lock(mutex_);
    if (!output || std::find(outputs_.begin(), outputs_.end(), output) != outputs_.end()) return false;
    // The output is told of the start before it joins the routes, so its first frame cannot come
    // earlier.
    if (running_ && !configuring_) output->sessionStarting();
    outputs_.push_back(std::move(output));
    setRoutesLocked();
    return true;
}

void Session::removeOutputs() {
    std::lock_guard lock(mutex_);
    auto removed = std::move(outputs_);
    outputs_.clear();
    setRoutesLocked();
    if (running_ && !configuring_) {
        for (auto& o : removed) o->sessionStopping();
        for (auto& o : removed) o->sessionStopped();
    }
}

void Session::setRoutesLocked() {
    // The capture thread gets a fresh, unchanging copy of the list, so it can walk the one it
    // holds while outputs_ changes.
    auto routes = std::make_shared<const std::vector<std::shared_ptr<Output>>>(outputs_);
    std::lock_guard lock(routeMutex_);
    routes_ = std::move(routes);
}

void Session::beginConfiguration() {
    std::lock_guard lock(mutex_);
    if (configuring_) return;
    // running_ stays true here, which is how the commit knows to start the camera again.
    if (running_) stopLocked();
    configuring_ = true;
}

bool Session::commitConfiguration(std::string* error) {
    std::lock_guard lock(mutex_);
    if (!configuring_) return true;
    configuring_ = false;
    if (!running_) return true;
    if (startLocked(error)) return true;
    running_ = false;
    return false;
}

bool Session::start(std::string* error) {
    std::lock_guard lock(mutex_);
    if (running_) {
        if (configuring_ || !failed_.load()) return true;
        stopLocked();  // restart after a runtime failure
    }
    running_ = true;
    // Only the wish is noted; the commit does the actual start and reports its failure.
    if (configuring_) return true;
    if (startLocked(error)) return true;
    running_ = false;
    return false;
}

bool Session::startLocked(std::string* error) {
    if (!input_) {
        if (error) *error = "the session has no camera input";
        return false;
    }
    failed_ = false;
    // The camera's error callback uses this copy without a lock, so a handler set while running
    // takes effect at the next start.
    runningErrorHandler_ = errorHandler_;
    {
        std::lock_guard lock(routeMutex_);
        lossless_ = input_->waitsForConsumer();
    }
    for (auto& o : outputs_) o->sessionStarting();
    const bool ok = input_->start([this](const image::FramePtr& f) { route(f); },
                                  [this](const std::string& why) {
                                      failed_ = true;
                                      if (runningErrorHandler_) runningErrorHandler_(why);
                                  },
                                  error);
    if (!ok) {
        // The outputs were already told of a start, so a camera that fails to start must be
        // followed by both stop hooks.
        for (auto& o : outputs_) o->sessionStopping();
        for (auto& o : outputs_) o->sessionStopped();
    }
    return ok;
}

void Session::stop() {
    std::shared_ptr<Camera> input;
    std::vector<std::shared_ptr<Output>> outputs;
    {
        std::lock_guard lock(mutex_);
        if (!running_) return;
        running_ = false;
        // beginConfiguration() has already stopped the camera; with running_ cleared, the commit
        // starts nothing.
        if (configuring_) return;
        input = input_;
        outputs = outputs_;
    }
    // Unlocked: a frame handler that calls stop() meanwhile returns at once instead of waiting
    // for this call, which waits for that handler.
    stopAll(input.get(), outputs);
}

void Session::stopLocked() { stopAll(input_.get(), outputs_); }

void Session::stopAll(Camera* input, const std::vector<std::shared_ptr<Output>>& outputs) {
    // The order matters: a lossless output may be holding the capture thread in take(), and
    // stopping the camera waits for that thread. The outputs let go first, and finish their work
    // only once the camera has stopped.
    for (auto& o : outputs) o->sessionStopping();
    if (input) input->stop();
    for (auto& o : outputs) o->sessionStopped();
}

bool Session::isRunning() const {
    std::lock_guard lock(mutex_);
    // A runtime failure leaves running_ set, so failed_ and the camera's own state are asked too.
    return running_ && !configuring_ && !failed_.load() && input_ && input_->isStreaming();
}

void Session::setRuntimeErrorHandler(std::function<void(const std::string&)> handler) {
    std::lock_guard lock(mutex_);
    errorHandler_ = std::move(handler);
}

void Session::route(const image::FramePtr& frame) {
    std::shared_ptr<const std::vector<std::shared_ptr<Output>>> routes;
    bool lossless;
    {
        // Taking mutex_ here could deadlock, because stopLocked() waits for the capture thread
        // while holding it. The lock is released before the outputs are called, as take() may
        // block.
        std::lock_guard lock(routeMutex_);
        routes = routes_;
        lossless = lossless_;
    }
    if (!routes) return;
    for (const auto& o : *routes) o->take(frame, lossless);
}

}  // namespace capture
