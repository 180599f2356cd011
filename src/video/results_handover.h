#pragma once
// What the analysis screen hands to the results screen ("showResultsV"): the track and its result.
#include "video/video_records.h"
#include "video/video_result.h"

namespace video {

struct ResultsVHandover {
    TimeArray timeArray;    // handed over; the results screen does not read it
    BlobArray blobArray;    // one entry per tracked frame
    VideoResult resultDict;
    FrameSize frame;        // the movie's picture, which the entries' pixels are of
};

}  // namespace video
