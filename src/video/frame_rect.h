#pragma once
// A rectangle in movie-frame pixels (or in view points where a screen places a frame), and the size
// of a movie's frame.

namespace video {

struct FrameRect {
    double x = 0, y = 0, w = 0, h = 0;
    double centreX() const { return x + w / 2; }
    double centreY() const { return y + h / 2; }
    bool operator==(const FrameRect&) const = default;
};

// A movie's picture in its own pixels; a recording's is 1280 x 720. Boxes, points and tracks are
// in these pixels, and the view angle spans the width.
struct FrameSize {
    int width = 1280;
    int height = 720;
    bool operator==(const FrameSize&) const = default;
};

}  // namespace video
