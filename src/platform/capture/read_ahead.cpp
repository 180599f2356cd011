/*
 * A decoding thread fills a bounded queue that the caller empties through next() or skip(). One
 * mutex guards the queue, the end and stop flags and the decoding thread's error, and one
 * condition variable wakes both sides. Each side converts with its own converter, so pixel work
 * runs outside the lock.
 */
#include "platform/capture/read_ahead.h"

#include "platform/dispatch/task_queue.h"

namespace capture {

ReadAhead::ReadAhead(std::unique_ptr<media::MovieReader> reader, size_t depth, ConvertAhead convertAhead)
    : reader_(std::move(reader)),
      depth_(depth > 0 ? depth : 1),
      convertAhead_(std::move(convertAhead)),
      thread_([this] { run(); }) {}

ReadAhead::~ReadAhead() {
    cancel();
    thread_.join();
}

void ReadAhead::cancel() {
    {
        std::lock_guard lock(mutex_);
        stopping_ = true;
    }
    reader_->cancel();
    changed_.notify_all();
}

void ReadAhead::run() {
    dispatch::nameThisThread("movie decoder");
    for (long index = 0;; ++index) {
        Ahead ahead;
        ahead.decoded = reader_->nextDecoded();
        std::string why;
        if (ahead.decoded) {
            ahead.time = ahead.decoded->time();
            if (convertAhead_ && convertAhead_(index)) {
                ahead.converted = aheadConverter_.convert(*ahead.decoded, why);
                ahead.decoded.reset();
                if (!ahead.converted && why.empty()) why = "the picture cannot be converted";
            }
        }
        std::unique_lock lock(mutex_);
        // Either reading ended or a conversion failed. An empty reason means the former, and
        // status() then asks the reader for the outcome.
        if (!ahead.decoded && !ahead.converted) {
            aheadError_ = why;
            ended_ = true;
            changed_.notify_all();
            return;
        }
        // The frame in hand is not counted: at depth 2, two frames are queued while a third waits
        // here, decoded.
        changed_.wait(lock, [this] { return stopping_ || frames_.size() < depth_; });
        if (stopping_) return;
        frames_.push_back(std::move(ahead));
        changed_.notify_all();
    }
}

std::optional<ReadAhead::Ahead> ReadAhead::take() {
    // A failed conversion is final: later calls give nothing, even with frames still queued.
    if (!convertError_.empty()) return std::nullopt;
    std::optional<Ahead> ahead;
    {
        std::unique_lock lock(mutex_);
        changed_.wait(lock, [this] { return !frames_.empty() || ended_ || stopping_; });
        // Frames queued before the end are still handed out, but a cancel discards them.
        if (frames_.empty() || stopping_) return std::nullopt;
        ahead = std::move(frames_.front());
        frames_.pop_front();
    }
    changed_.notify_all();
    return ahead;
}

image::FramePtr ReadAhead::next() {
    std::optional<Ahead> ahead = take();
    if (!ahead) return nullptr;
    if (ahead->converted) return std::move(ahead->converted);
    std::string why;
    image::FramePtr frame = converter_.convert(*ahead->decoded, why);
    if (!frame) convertError_ = why.empty() ? "the picture cannot be converted" : why;
    return frame;
}

std::optional<double> ReadAhead::skip() {
    std::optional<Ahead> ahead = take();
    if (!ahead) return std::nullopt;
    return ahead->time;
}

media::MovieReader::Status ReadAhead::status(std::string* error) const {
    if (!convertError_.empty()) {
        if (error != nullptr) *error = convertError_;
        return media::MovieReader::Status::failed;
    }
    {
        std::lock_guard lock(mutex_);
        if (stopping_) return media::MovieReader::Status::cancelled;
        if (!frames_.empty() || !ended_) return media::MovieReader::Status::reading;
        if (!aheadError_.empty()) {
            if (error != nullptr) *error = aheadError_;
            return media::MovieReader::Status::failed;
        }
    }
    return reader_->status(error);
}

}  // namespace capture
