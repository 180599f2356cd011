#pragma once
// Decodes a movie's next frames on a thread of its own while the caller handles the current one,
// so decoding and the work after it overlap. The frames come in the reader's order, unchanged. The
// conversion to NV12 runs on the caller's thread: the decoding thread only feeds the decoder,
// whose pace sets a replay's.
#include <condition_variable>
#include <deque>
#include <memory>
#include <mutex>
#include <thread>

#include "platform/image/frame.h"
#include "platform/media/movie_reader.h"

namespace capture {

class ReadAhead {
public:
    // `depth` frames at most are decoded ahead of the caller.
    explicit ReadAhead(std::unique_ptr<media::MovieReader> reader, size_t depth = 2);
    ~ReadAhead();  // stops reading
    ReadAhead(const ReadAhead&) = delete;
    ReadAhead& operator=(const ReadAhead&) = delete;

    // The next frame; nullptr at the end of reading, then status() says why.
    image::FramePtr next();
    // How reading stands; when it failed, *error says why.
    media::MovieReader::Status status(std::string* error = nullptr) const;

private:
    void run();

    std::unique_ptr<media::MovieReader> reader_;
    const size_t depth_;
    std::mutex mutex_;
    std::condition_variable changed_;
    std::deque<std::unique_ptr<media::DecodedFrame>> frames_;
    bool ended_ = false, stopping_ = false;
    // The caller's alone.
    media::Nv12Converter converter_;
    std::string convertError_;
    std::thread thread_;
};

}  // namespace capture
