#include "platform/capture/read_ahead.h"

#include "platform/dispatch/task_queue.h"

namespace capture {

ReadAhead::ReadAhead(std::unique_ptr<media::MovieReader> reader, size_t depth)
    : reader_(std::move(reader)), depth_(depth > 0 ? depth : 1), thread_([this] { run(); }) {}

ReadAhead::~ReadAhead() {
    {
        std::lock_guard lock(mutex_);
        stopping_ = true;
    }
    reader_->cancel();
    changed_.notify_all();
    thread_.join();
}

void ReadAhead::run() {
    dispatch::nameThisThread("movie decoder");
    for (;;) {
        std::unique_ptr<media::DecodedFrame> frame = reader_->nextDecoded();
        std::unique_lock lock(mutex_);
        if (!frame) {
            ended_ = true;
            changed_.notify_all();
            return;
        }
        changed_.wait(lock, [this] { return stopping_ || frames_.size() < depth_; });
        if (stopping_) return;
        frames_.push_back(std::move(frame));
        changed_.notify_all();
    }
}

image::FramePtr ReadAhead::next() {
    if (!convertError_.empty()) return nullptr;
    std::unique_ptr<media::DecodedFrame> decoded;
    {
        std::unique_lock lock(mutex_);
        changed_.wait(lock, [this] { return !frames_.empty() || ended_; });
        if (frames_.empty()) return nullptr;
        decoded = std::move(frames_.front());
        frames_.pop_front();
    }
    changed_.notify_all();
    std::string why;
    image::FramePtr frame = converter_.convert(*decoded, why);
    if (!frame) convertError_ = why.empty() ? "the picture cannot be converted" : why;
    return frame;
}

media::MovieReader::Status ReadAhead::status(std::string* error) const {
    if (convertError_.empty()) return reader_->status(error);
    if (error != nullptr) *error = convertError_;
    return media::MovieReader::Status::failed;
}

}  // namespace capture
