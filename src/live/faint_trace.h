#pragma once
// Something crossing that the motion detector sees too faintly to report: an object so small that
// no block of the grid changes enough to count. Its least similar block still moves on, column by
// column, from the entry edge; such a trace ends the search with the reason instead of waiting
// for a crossing that will never be measured.
namespace live {

class FaintTrace {
public:
    static constexpr float kFaint = 0.95f;  // a block this unlike its reference has changed, if too little
    static constexpr int kMoveOn = 8;       // grid columns it moves on, steadily, before it counts
    static constexpr int kSightings = 5;
    static constexpr double kGap = 0.3;     // seconds between sightings at most

    // A search of side `fromRight` at frame time t whose least similar block scored `similarity`
    // in grid column `column`. True once the faint trace has moved on kMoveOn columns from the entry
    // edge, a column at most back and three ahead from one sighting to the next.
    bool sighting(double t, float similarity, int column, bool fromRight);
    void clear() { *this = FaintTrace(); }

private:
    bool started_ = false;
    int first_ = 0, last_ = 0, count_ = 0;
    double lastTime_ = 0;
};

}  // namespace live
