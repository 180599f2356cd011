#pragma once
// The sweep's clips: 120 and 240 fps, 900 to 3600 px/s, objects of 24, 48 and 110 px, balls and
// boxes, both directions, each placed by its own fixed seed; and the in and out frames a user
// would mark on them. Besides the 36 of that grid: a 3000 px/s ball marked at the left edge with
// its out point 60 frames later, fast objects marked while they enter the picture, and a fast
// ball marked roughly (the rectangle up to 40 px off its centre); and the busy scenes (busyCases).
#include <string>
#include <vector>

#include "support/speed_clip.h"

namespace sweep {

struct SweepCase {
    std::string name;  // "240fps 1800px/s 48px box left"
    clips::SpeedClip clip;
    int inFrame = 0, outFrame = 0;  // the frames the user marks
    double boxSide = 0;             // the rectangle the user draws round the object
    double inOffset = 0, outOffset = 0;  // how far along x the user placed it off the object's centre

    double truth() const;  // pixels per second
    double inTime() const { return inFrame / clip.rate; }
    double outTime() const { return outFrame / clip.rate; }
};

std::vector<SweepCase> sweepCases();
// The busy-scene part of them: 110 px dark balls with a light seam over colour noise, narrow
// posts in strong colours and a dark band, with sensor noise, a 4 ms exposure and H.264, marked
// with rectangles 0 to 40 px loose; smaller balls on such scenes; and balls that move 56 to 63 px
// between frames.
std::vector<SweepCase> busyCases();

}  // namespace sweep
