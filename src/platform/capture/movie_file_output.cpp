/*
 * Hands frames from the capture thread to a movie writer that works on a serial queue. The mutex
 * guards which recording is open and how many frames are pending; once created, the writer is used
 * by queued tasks alone and needs no lock. Each append keeps its own reference to its recording,
 * and a stop queues the finish behind the appends already there, so those reach the movie first.
 */
#include "platform/capture/movie_file_output.h"

#include "platform/core/log.h"
#include "platform/media/movie_writer.h"

namespace capture {

struct MovieFileOutput::Recording {
    std::string path;
    Finished finished;
    std::unique_ptr<media::MovieWriter> writer;  // used on the queue only
    std::string error;                          // the first append failure
};

MovieFileOutput::MovieFileOutput() : queue_("Movie Writing") {}

MovieFileOutput::~MovieFileOutput() {
    stopRecording();
    // The empty task runs after the queued appends and the finish, which use this object's members
    // and so must end before these are destroyed.
    queue_.sync([] {});
}

bool MovieFileOutput::startRecording(const std::string& path, Finished finished, double frameRate,
                                     std::string* error) {
    std::lock_guard lock(mutex_);
    if (recording_) {
        if (error) *error = "a recording is already running";
        return false;
    }
    media::MovieWriter::Options options;
    options.frameRate = frameRate > 0 ? frameRate : 30;
    options.encoderThreads = 0;  // a recording keeps up with the camera on every processor there is
    std::string why;
    auto writer = media::MovieWriter::create(path, options, &why);
    if (!writer) {
        if (error) *error = "cannot record to " + path + ": " + why;
        return false;
    }
    auto r = std::make_shared<Recording>();
    r->path = path;
    r->finished = std::move(finished);
    r->writer = std::move(writer);
    recording_ = std::move(r);
    dropped_ = 0;
    return true;
}

bool MovieFileOutput::isRecording() const {
    std::lock_guard lock(mutex_);
    return recording_ != nullptr;
}

void MovieFileOutput::stopRecording() {
    std::shared_ptr<Recording> r;
    {
        std::lock_guard lock(mutex_);
        r = std::move(recording_);
    }
    if (r) queue_.async([this, r] { finish(r); });
}

void MovieFileOutput::finish(const std::shared_ptr<Recording>& r) {
    // The first append failure wins over whatever finishing reports, since it is the earlier
    // cause.
    std::string error = r->error;
    std::string why;
    if (!r->writer->finish(&why) && error.empty()) error = why.empty() ? "the movie holds no frame" : why;
    r->writer.reset();
    if (const int n = dropped_.load(); n > 0) qlog::line("recording " + r->path + ": " + std::to_string(n) +
                                                          " frames dropped, the writer fell behind");
    if (r->finished) r->finished(r->path, error);
}

void MovieFileOutput::take(const image::FramePtr& frame, bool waitForConsumer) {
    std::shared_ptr<Recording> r;
    {
        std::unique_lock lock(mutex_);
        if (!recording_ || !frame->hasPixels()) return;
        r = recording_;
        if (waitForConsumer) room_.wait(lock, [this] { return pending_ < kMaxPending || releasing_; });
        // Stopped (or stopped and started anew) while this frame waited for room: it belongs to no
        // recording that is still open.
        if (recording_ != r) return;
        // With 60 frames pending the next one is dropped and counted. After a lossless wait the
        // queue is still full here only if releasing_ ended the wait.
        if (pending_ >= kMaxPending) {
            dropped_.fetch_add(1);
            return;
        }
        ++pending_;
    }
    queue_.async([this, r, frame] {
        std::string why;
        // A stop may queue its finish between the count above and this task. The writer is then
        // gone, but the frame must still give its place back below.
        if (r->writer && !r->writer->append(*frame, &why) && r->error.empty()) r->error = why;
        {
            std::lock_guard lock(mutex_);
            --pending_;
        }
        room_.notify_all();
    });
}

void MovieFileOutput::sessionStopping() {
    {
        std::lock_guard lock(mutex_);
        // Set under the mutex, so that a take() between testing its condition and going to sleep
        // cannot miss the wake-up.
        releasing_ = true;
    }
    room_.notify_all();
}

void MovieFileOutput::sessionStopped() {
    stopRecording();
    std::lock_guard lock(mutex_);
    releasing_ = false;
}

}  // namespace capture
