#include "platform/media/movie_probe.h"

#include "platform/media/av_support.h"

#include <charconv>
#include <cmath>
#include <cstring>

extern "C" {
#include <libavutil/parseutils.h>
}

namespace media {

namespace {
std::optional<std::chrono::system_clock::time_point> creationTimeOf(const AVDictionary* metadata) {
    const AVDictionaryEntry* e = av_dict_get(metadata, "creation_time", nullptr, 0);
    int64_t micros = 0;
    if (!e || av_parse_time(&micros, e->value, 0) < 0) return std::nullopt;
    return std::chrono::system_clock::time_point(std::chrono::microseconds(micros));
}
std::optional<double> captureRateOf(const AVDictionary* metadata) {
    const AVDictionaryEntry* e = av_dict_get(metadata, "com.android.capture.fps", nullptr, 0);
    if (!e) return std::nullopt;
    double fps = 0;
    const auto [end, ec] = std::from_chars(e->value, e->value + std::strlen(e->value), fps);
    if (ec != std::errc() || end == e->value || !std::isfinite(fps) || !(fps > 0)) return std::nullopt;
    return fps;
}

// Whether the container's header alone gives all a probe tells: every stream (not one that shows
// up later in the file), and the video track's picture size, rate and length. The stream
// information would decode frames to learn the same, which costs a 4K movie a frame's decoding.
bool headerSays(const AVFormatContext* format) {
    if (format->ctx_flags & AVFMTCTX_NOHEADER) return false;
    const int index = av::firstVideoStream(format);
    if (index < 0) return false;
    const AVStream* video = format->streams[index];
    return video->codecpar->width > 0 && video->codecpar->height > 0 && video->avg_frame_rate.num > 0 &&
           video->avg_frame_rate.den > 0 && video->duration != AV_NOPTS_VALUE && video->duration > 0;
}

}  // namespace

std::optional<MovieProbe> MovieProbe::read(const std::string& path, std::string* error) {
    std::string why;
    av::FormatPtr format = av::openMovie(path, why, true);
    if (!format || (!headerSays(format.get()) && !av::readStreamInfo(format.get(), path, why))) {
        if (error) *error = why;
        return std::nullopt;
    }
    MovieProbe p;
    p.videoTracks = av::videoStreamCount(format.get());
    const int index = av::firstVideoStream(format.get());
    const AVStream* video = index >= 0 ? format->streams[index] : nullptr;
    if (video) {
        p.frameRate = av::frameRateOf(video);
        p.width = video->codecpar->width;
        p.height = video->codecpar->height;
    }
    p.duration = av::durationOf(format.get(), video);
    p.creationTime = creationTimeOf(format->metadata);
    if (!p.creationTime && video) p.creationTime = creationTimeOf(video->metadata);
    p.captureRate = captureRateOf(format->metadata);
    if (!p.captureRate && video) p.captureRate = captureRateOf(video->metadata);
    return p;
}

}  // namespace media
