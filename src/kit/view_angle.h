#pragma once
// A camera's horizontal view angle and its field-of-view factor, the frame width seen per metre
// of distance: factor = 2 x tan(half the angle) / zoom.
namespace kit {

// The field-of-view factor of a horizontal view angle (degrees) at a zoom.
double fovFactor(double viewAngleDegrees, double zoom);
// The view angle (degrees) that fills the frame at zoom 1 for a factor; 0 for a factor that is not
// above 0.
double viewAngleOf(double fovFactor);

}  // namespace kit
