#pragma once
// What a movie file holds, read from its container without decoding pictures.
#include <chrono>
#include <optional>
#include <string>

namespace media {

struct MovieProbe {
    int videoTracks = 0;  // number of video streams (attached cover pictures not counted)
    // Of the first video track: nominal frames per second (the average rate, else the base
    // rate; 0 when the file states neither), picture size in pixels.
    double frameRate = 0;
    int width = 0;
    int height = 0;
    double duration = 0;  // seconds; the first video track's, else the container's
    std::optional<std::chrono::system_clock::time_point> creationTime;
    // The frame rate the pictures were filmed at, when the file states it apart from the rate it
    // plays at (a slow-motion movie: "com.android.capture.fps" in its metadata).
    std::optional<double> captureRate;

    // Reads the file's header. nullopt with a clear text in *error for a missing, empty,
    // unreadable or non-movie file. A movie without video opens (videoTracks 0).
    static std::optional<MovieProbe> read(const std::string& path, std::string* error = nullptr);
};

}  // namespace media
