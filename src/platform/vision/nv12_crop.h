#pragma once
// Cuts a crop out of an NV12 frame as an RGB or grey picture for the detectors.
#include <opencv2/core.hpp>
#include <string>

#include "platform/image/frame.h"
#include "platform/vision/observation.h"

namespace vision {

// Empty text when `crop` is a usable part of `frame`; else why not.
std::string checkCrop(const image::Frame& frame, const PixelRect& crop);

// The crop as 8-bit RGB (3 channels), converted as full range like every camera frame. The crop
// must pass checkCrop.
cv::Mat cropToRgb(const image::Frame& frame, const PixelRect& crop);
// The crop's luma as an 8-bit grey picture sharing the frame's pixels.
cv::Mat cropToGrey(const image::Frame& frame, const PixelRect& crop);

// An 8-bit BGR picture of even size as an NV12 frame (BT.601, full range like the camera's), each
// row padded by `rowPadding` bytes. Null when the picture cannot be one.
image::FramePtr frameFromBgr(const cv::Mat& bgr, double time, int rowPadding = 0);

// A box in picture pixels (top-left origin) as a rectangle normalised within the picture with
// the origin at the bottom-left, clipped to the picture.
NormalizedRect normalizeBox(double left, double top, double right, double bottom, double width, double height);

}  // namespace vision
