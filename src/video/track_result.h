#pragma once
// What a tracking run hands to the screen when it ends, by value.
#include <filesystem>
#include <string>

#include "video/video_records.h"

namespace store {
class UserDefaults;
}

namespace video {

struct TrackResult {
    enum class End {
        finished,   // by a stop rule, the out point or the end of the movie
        cancelled,  // by the screen
        failed,     // the movie could not be read: `error` says why
    };
    End end = End::finished;
    std::string error;
    BlobArray blobArray;
    TimeArray timeArray;  // the processed frames' presentation times, movie seconds
    bool fromR = false;   // the object moves right to left (the blob tracker's finding)
};

// Where a run keeps "midimg.jpg" and "midPos"; either may be absent (nothing is written there).
struct MidFrameStore {
    store::UserDefaults* defaults = nullptr;
    std::filesystem::path tempDir;
};

}  // namespace video
