#pragma once
// Size-on-frame distance for the video mode: the mid-path frame of the last analysis under a
// caliper, an object of known size (typed, or a ball from the table) and the recording's field
// of view give the distance to the object's path, in the unit of the distance record.
#include <array>
#include <optional>
#include <string>
#include <string_view>

#include "platform/store/value.h"
#include "video/frame_rect.h"
#include "video/video_records.h"

namespace video {

struct SizeObject {
    const char* name;
    float centimetres;  // diameter, or length
};
inline constexpr std::array<SizeObject, 15> kSizeObjects{{
    {"Baseball", 7.4f},
    {"Basketball", 23.9f},
    {"Cricket ball", 7.2f},
    {"Football (American, length)", 28.2f},
    {"Football (soccer)", 22},
    {"Golf ball", 4.3f},
    {"Handball (size II)", 17.5f},
    {"Handball (size III)", 19},
    {"Ice Hockey puck", 7.6f},
    {"Lacrosse ball", 6.3f},
    {"Racquetball ", 5.7f},
    {"Softball ", 9.7f},
    {"Table tennis ball", 4},
    {"Tennis ball", 6.7f},
    {"Volleyball ", 21},
}};

// The metres per unit of the stored distance record; 1 without one. Below 1 the user works in
// feet: sizes in inches, distances in feet.
float measureDistUnit(const std::optional<store::Value>& distDict);
inline bool inFeet(float distUnit) { return distUnit < 1; }

// A typed size in metres: "," or "." as the decimal mark, the number the text starts with, in
// inches when working in feet, else in centimetres; 0 when there is none or it is not above 0.
float typedSizeMetres(std::string_view typed, float distUnit);

// A ball's size as the size field shows it: inches or centimetres, one decimal, in the locale.
std::string sizeFieldText(const SizeObject& object, float distUnit);

// The distance in the record's unit from a caliper `caliper` points long (jaws included) at
// picture zoom `zoom` over a frame `frameWidth` pixels wide, drawn a point a pixel; none unless the size, the field of view and the caliper's inner span are
// above 0 and the result is finite and above 0.
std::optional<double> caliperDistance(float insize, int zoom, float currFov, float caliper, float distUnit,
                                      int frameWidth);

// The distance as shown: two decimals in the locale, "ft" or "m".
std::string distanceText(double distance, float distUnit);

// The record written on closing: the distance as shown (two decimals), no right distance, the
// unit factor as read. None for a distance that is not a usable one (0, negative, not finite,
// beyond the range any mode measures at): the stored record is then kept.
std::optional<store::Dictionary> measuredDistDictV(double distance, float distUnit);

// Where the movie's `frame` is shown on a screen of `width` x `height` at zoom `zoom`: the
// object's centre (the frame's centre without a mid-point record) under the screen's middle,
// 20 points above the centre.
FrameRect measureFrame(double width, double height, const std::optional<MidPos>& midPos, int zoom, FrameSize frame);

// The caliper's first length: the object's size on the frame; without one (or with size 0, which
// no pinch could ever enlarge) a usable length.
inline constexpr float kDefaultCaliper = 100;
float firstCaliper(const std::optional<MidPos>& midPos);

}  // namespace video
