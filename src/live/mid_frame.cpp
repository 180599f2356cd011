/*
 * Keeps a measurement's frame by two routes: take() stores it in the current slot at once, then
 * queues conversion, encoding and the file write on a serial queue. Writes run in the order taken,
 * so the last successful one is what the single file holds. The writer's mutex guards only which
 * slot is current; each slot locks its own frame.
 */
#include "live/mid_frame.h"

#include "platform/core/log.h"
#include "platform/image/codec.h"
#include "platform/image/convert.h"
#include "platform/store/atomic_file.h"

namespace live {

image::FramePtr MidFrameSlot::frame() const {
    std::lock_guard lock(mutex_);
    return frame_;
}

void MidFrameSlot::set(image::FramePtr frame) {
    std::lock_guard lock(mutex_);
    frame_ = std::move(frame);
}

MidFrameWriter::MidFrameWriter(std::optional<std::filesystem::path> folder)
    : folder_(std::move(folder)), current_(std::make_shared<MidFrameSlot>()), queue_("midFrameWriter") {}

MidFrameWriter::~MidFrameWriter() {
    // The empty task runs only after the writes queued before it, so waiting for it drains the
    // queue before it is stopped.
    queue_.sync([] {});
    queue_.stop();
}

std::shared_ptr<MidFrameSlot> MidFrameWriter::startMeasurement() {
    auto slot = std::make_shared<MidFrameSlot>();
    std::lock_guard lock(mutex_);
    current_ = slot;
    return slot;
}

std::shared_ptr<MidFrameSlot> MidFrameWriter::current() const {
    std::lock_guard lock(mutex_);
    return current_;
}

void MidFrameWriter::take(const image::FramePtr& frame) {
    if (!frame || !frame->hasPixels()) return;
    current()->set(frame);
    if (!folder_) return;
    queue_.async([frame, file = *folder_ / kMidFrameFile] {
        const std::string error = writeMidFrame(*frame, file);
        if (!error.empty()) qlog::line("mid frame not written: " + error);
    });
}

void MidFrameWriter::flush() {
    queue_.sync([] {});
}

std::optional<std::filesystem::path> MidFrameWriter::file() const {
    if (!folder_) return std::nullopt;
    return *folder_ / kMidFrameFile;
}

std::string writeMidFrame(const image::Frame& frame, const std::filesystem::path& file) {
    std::string error;
    // A failed conversion or encoding returns before the file is touched, leaving an earlier
    // picture in place.
    auto picture = image::toBgra(frame, image::YuvRange::full, &error);
    if (!picture) return error;
    auto jpeg = image::encodeJpeg(*picture, kMidFrameQuality, {}, &error);
    if (!jpeg) return error;
    auto written = store::writeFileAtomically(file, std::span<const uint8_t>(*jpeg));
    return written.error;
}

}  // namespace live
