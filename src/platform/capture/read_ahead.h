#pragma once
// Decodes a movie's next frames on a thread of its own while the caller handles the current one,
// so decoding and the work after it overlap. The frames come in the reader's order, unchanged. By
// default the conversion to NV12 runs on the caller's thread: the decoding thread only feeds the
// decoder, whose pace sets a replay's. A caller that knows beforehand which frames it wants the
// pixels of can have those converted ahead too and pass over the others with their times alone.
#include <condition_variable>
#include <deque>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <thread>

#include "platform/image/frame.h"
#include "platform/media/movie_reader.h"

namespace capture {

class ReadAhead {
public:
    // Whether the frame with this index (0 for the first frame read) is converted to NV12 on the
    // decoding thread. Called on that thread only.
    using ConvertAhead = std::function<bool(long index)>;

    // `depth` frames at most are decoded ahead of the caller.
    explicit ReadAhead(std::unique_ptr<media::MovieReader> reader, size_t depth = 2, ConvertAhead convertAhead = {});
    ~ReadAhead();  // stops reading
    ReadAhead(const ReadAhead&) = delete;
    ReadAhead& operator=(const ReadAhead&) = delete;

    // The next frame; nullptr at the end of reading, then status() says why.
    image::FramePtr next();
    // Passes over the next frame without converting its pixels: its time, or nullopt as above.
    std::optional<double> skip();
    // Stops reading: nothing more comes and status() is cancelled. Any thread.
    void cancel();
    // How reading stands: reading while frames are still ahead of the caller; when it failed,
    // *error says why.
    media::MovieReader::Status status(std::string* error = nullptr) const;

private:
    struct Ahead {
        std::unique_ptr<media::DecodedFrame> decoded;  // null once converted
        image::FramePtr converted;
        double time = 0;
    };

    void run();
    std::optional<Ahead> take();

    std::unique_ptr<media::MovieReader> reader_;
    const size_t depth_;
    const ConvertAhead convertAhead_;
    mutable std::mutex mutex_;
    std::condition_variable changed_;
    std::deque<Ahead> frames_;
    bool ended_ = false, stopping_ = false;
    std::string aheadError_;  // a conversion on the decoding thread failed; guarded by mutex_
    // The caller's alone.
    media::Nv12Converter converter_;
    std::string convertError_;
    // The decoding thread's alone.
    media::Nv12Converter aheadConverter_;
    std::thread thread_;
};

}  // namespace capture
