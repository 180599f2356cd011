/*
 * Keeps a reference to the newest frame under a mutex and makes the JPEG on a serial queue, so the
 * capture thread is never held up by encoding.
 */
#include "platform/capture/photo_output.h"

#include "platform/image/convert.h"

namespace capture {

PhotoOutput::PhotoOutput() : queue_("photo") {}

PhotoOutput::~PhotoOutput() { queue_.sync([] {}); }

void PhotoOutput::take(const image::FramePtr& frame, bool) {
    std::lock_guard lock(mutex_);
    newest_ = frame;
}

void PhotoOutput::capturePhoto(Handler handler, int quality) {
    image::FramePtr frame;
    {
        std::lock_guard lock(mutex_);
        frame = newest_;
    }
    // The task owns its frame reference, so frames arriving before it runs do not change the
    // photo.
    queue_.async([frame, quality, handler = std::move(handler)] {
        Photo photo;
        photo.frame = frame;
        if (!frame || !frame->hasPixels()) {
            photo.error = "no camera frame to take a photo of";
        } else if (auto picture = image::toBgra(*frame, image::YuvRange::full, &photo.error)) {
            if (auto jpeg = image::encodeJpeg(*picture, quality, {}, &photo.error)) photo.jpeg = std::move(*jpeg);
        }
        if (handler) handler(photo);
    });
}

}  // namespace capture
