#pragma once
// The sweep's clips: 120 and 240 fps, 900 to 3600 px/s, objects of 24, 48 and 110 px, balls and
// boxes, both directions, each placed by its own fixed seed; and the in and out frames a user
// would mark on them. Besides the 36 of that grid: a 3000 px/s ball marked at the left edge with
// its out point 60 frames later, and fast objects marked while they enter the picture.
#include <string>
#include <vector>

#include "support/speed_clip.h"

namespace sweep {

struct SweepCase {
    std::string name;  // "240fps 1800px/s 48px box left"
    clips::SpeedClip clip;
    int inFrame = 0, outFrame = 0;  // the frames the user marks
    double boxSide = 0;             // the rectangle the user draws round the object

    double truth() const;  // pixels per second
    double inTime() const { return inFrame / clip.rate; }
    double outTime() const { return outFrame / clip.rate; }
};

std::vector<SweepCase> sweepCases();

}  // namespace sweep
