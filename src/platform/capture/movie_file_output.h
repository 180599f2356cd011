#pragma once
// The movie-file output: records the session's frames into a QuickTime movie with their capture
// times. Frames are written on the output's own queue; the finished report comes from there too.
#include <atomic>
#include <condition_variable>
#include <functional>
#include <memory>
#include <mutex>
#include <string>

#include "platform/capture/output.h"
#include "platform/dispatch/serial_queue.h"

namespace media {
class MovieWriter;
}

namespace capture {

class MovieFileOutput final : public Output {
public:
    // The file (as asked) and why recording failed; an empty error means a complete movie.
    using Finished = std::function<void(const std::string& path, const std::string& error)>;
    // Frames waiting for the writer before newer ones are dropped (a lossless source waits instead).
    static constexpr int kMaxPending = 60;

    MovieFileOutput();
    ~MovieFileOutput() override;  // an unfinished recording is finished first

    // Starts a new movie at `path` (replacing a file there once finished). False with *error when a
    // recording runs or the file cannot be created; `finished` then is never called.
    bool startRecording(const std::string& path, Finished finished, double frameRate = 30,
                        std::string* error = nullptr);
    // Ends the recording; `finished` follows on the output's queue.
    void stopRecording();
    bool isRecording() const;
    int droppedFrames() const { return dropped_.load(); }

    void take(const image::FramePtr& frame, bool waitForConsumer) override;
    void sessionStopping() override;  // a session that stops ends its recording
    void sessionStopped() override;

private:
    struct Recording;
    void finish(const std::shared_ptr<Recording>& r);

    mutable std::mutex mutex_;
    std::condition_variable room_;
    std::shared_ptr<Recording> recording_;
    int pending_ = 0;
    bool releasing_ = false;
    std::atomic<int> dropped_{0};
    dispatch::SerialQueue queue_;
};

}  // namespace capture
