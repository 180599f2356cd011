#pragma once
// A rectangle in movie-frame pixels (or in view points where a screen places a frame).

namespace video {

struct FrameRect {
    double x = 0, y = 0, w = 0, h = 0;
    double centreX() const { return x + w / 2; }
    double centreY() const { return y + h / 2; }
    bool operator==(const FrameRect&) const = default;
};

}  // namespace video
