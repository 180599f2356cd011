#include "platform/media/movie_probe.h"

#include "platform/media/av_support.h"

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
}  // namespace

std::optional<MovieProbe> MovieProbe::read(const std::string& path, std::string* error) {
    std::string why;
    av::FormatPtr format = av::openMovie(path, why);
    if (!format) {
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
    return p;
}

}  // namespace media
