#pragma once
// Where a session sends its camera's frames.
#include "platform/image/frame.h"

namespace capture {

class Output {
public:
    virtual ~Output() = default;

    // Every frame, in order, on the capture thread. `waitForConsumer`: the source is lossless and
    // the output waits rather than drop.
    virtual void take(const image::FramePtr& frame, bool waitForConsumer) = 0;

    // Session hooks: before the camera starts; when it is about to stop (release anything the
    // capture thread may wait for); after it has stopped (finish in-flight work).
    virtual void sessionStarting() {}
    virtual void sessionStopping() {}
    virtual void sessionStopped() {}
};

}  // namespace capture
