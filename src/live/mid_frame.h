#pragma once
// The mid-path frame of a measurement. Each measurement gets a slot of its own: the tracker hands
// it the frame in which the object passes the middle, the slot keeps that frame for the snapshot
// and has "mid.jpg" written on the writer's serial queue, whole (temporary name, then renamed), so
// the size-measuring screen never reads half a file and a snapshot never takes another
// measurement's frame.
#include <filesystem>
#include <memory>
#include <mutex>

#include "platform/dispatch/serial_queue.h"
#include "platform/image/frame.h"

namespace live {

inline constexpr const char* kMidFrameFile = "mid.jpg";
inline constexpr int kMidFrameQuality = 80;

class MidFrameSlot {
public:
    image::FramePtr frame() const;
    void set(image::FramePtr frame);

private:
    mutable std::mutex mutex_;
    image::FramePtr frame_;
};

class MidFrameWriter {
public:
    // `folder`: the private temporary folder; none = frames are kept but never written.
    explicit MidFrameWriter(std::optional<std::filesystem::path> folder);
    ~MidFrameWriter();  // finishes the writes queued, then joins

    // A new slot for a measurement about to start; the previous one stays with whoever holds it.
    // Main queue.
    std::shared_ptr<MidFrameSlot> startMeasurement();
    // The current measurement's slot. Any thread.
    std::shared_ptr<MidFrameSlot> current() const;

    // Keeps the frame in the current slot and queues the file write. Any thread; returns at once.
    void take(const image::FramePtr& frame);

    // Waits for the writes queued so far (tests, the replay tool).
    void flush();

    std::optional<std::filesystem::path> file() const;

private:
    std::optional<std::filesystem::path> folder_;
    mutable std::mutex mutex_;
    std::shared_ptr<MidFrameSlot> current_;
    dispatch::SerialQueue queue_;
};

// The frame as JPEG, written atomically to `file`. Empty on success, else why not.
std::string writeMidFrame(const image::Frame& frame, const std::filesystem::path& file);

}  // namespace live
