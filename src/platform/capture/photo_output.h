#pragma once
// The photo output: keeps the newest frame and, on request, hands it over encoded as JPEG.
#include <functional>
#include <mutex>
#include <string>

#include "platform/capture/output.h"
#include "platform/dispatch/serial_queue.h"
#include "platform/image/codec.h"

namespace capture {

class PhotoOutput final : public Output {
public:
    struct Photo {
        image::FramePtr frame;  // the frame taken; null when there was none
        image::Bytes jpeg;      // empty on failure
        std::string error;      // why there is no picture; empty on success
    };
    using Handler = std::function<void(const Photo&)>;

    PhotoOutput();
    ~PhotoOutput() override;  // finishes the photos being made

    // Encodes the newest frame (quality 1..100) on the output's own queue and calls `handler` there.
    // Without a frame yet, the handler gets an error.
    void capturePhoto(Handler handler, int quality = 90);

    void take(const image::FramePtr& frame, bool waitForConsumer) override;

private:
    std::mutex mutex_;
    image::FramePtr newest_;
    dispatch::SerialQueue queue_;
};

}  // namespace capture
