#pragma once
// Duroz I's tracking: the grid waits at the edge where objects enter, follows the first object
// that changes it, moves with it along the predicted path and ends the measurement at the far edge
// or when the object is lost. A picture narrower than the frame (4:3 between bars) is searched
// spread over the frame's width, so the grid's edges are the picture's; the positions it reports
// and the finished track's are in pixels of the frame, from the entry edge.
//
// Threads: frame() runs on the camera's frame queue and owns every field but the atomics, which
// the main queue sets (enable, disable, configure, keepExposure). frame() says what the screen
// should do in its FrameReport; the finished track travels in the report, so no array is shared.
#include <atomic>
#include <cstdint>
#include <optional>

#include "kit/picture_span.h"
#include "kit/picture_stretch.h"
#include "meters/grid_detector.h"
#include "meters/speed_m_result.h"

namespace meters {

// A measurement that started over without a result: the object was lost before the far edge, or
// its points scattered off a line.
struct DroppedTrack {
    bool scattered = false;  // the points did not lie on a line; else the object was lost
    float reach = 0;         // how far it was followed from the entry edge: a share of the picture's width
    int points = 0;
    bool operator==(const DroppedTrack&) const = default;
};

struct FrameReport {
    bool skipped = false;         // a frame the grid cannot read (size or row length) or out of order
    bool resetFrame = false;      // the detector was reset: no detection, no zone flash
    bool armedReset = false;      // the reset of an armed measurement: "reset" to the camera
    std::optional<float> slider;  // reset: the position slider's new value (and hidden)
    std::optional<bool> flashRight;     // a zone to flash: true the right one
    std::optional<bool> motionWarning;  // idle frames: the motion warning comes or goes
    std::optional<float> brightness;    // every 30th idle frame: share of bright pixels under the labels
    bool exposureDue = false;           // every 30th frame: time to check the exposure
    std::optional<bool> firstDetection;  // the measurement's first detection; true = from the right
    std::optional<float> position;       // the slider follows the object (pixels from the entry edge)
    bool snapshot = false;               // this frame is the measurement's snapshot
    std::optional<SpeedMTrack> finished;  // the measurement ended here with these points
    std::optional<DroppedTrack> dropped;  // or it starts over at the next frame
    std::optional<kit::PictureSpan> picture;  // the picture lies elsewhere across the frame from now on
};

class SpeedMTracker {
public:
    static constexpr double kSnapAt = 0.55;   // of the frame width: the snapshot's place
    static constexpr double kStopAt = 0.95;   // the far edge
    static constexpr double kLostAt = 0.70;   // lost beyond this: the measurement ends with a result
    static constexpr int kLostFrames = 7;
    static constexpr int kStopPoints = 6;
    static constexpr int kMaxSteps = 28;      // columns the grid may move from its edge

    SpeedMTracker();

    // Main queue.
    void enable();   // arms a measurement: the detector resets at the next frame
    void disable();  // ends one without a result (STOP); the grid goes back to its edge at the next frame
    // The direction (0 both, 1 from the left, 2 from the right) and the sensitivity; an idle grid
    // resets to the direction's edge at the next frame.
    void configure(int direction, float sensitivity);
    void keepExposure();  // the next frame's exposure goes with the measurement
    bool tracking() const { return tracking_.load(); }

    // Frame queue. The frame is kept until the next (the object's edge is found between the two).
    FrameReport frame(const image::FramePtr& frame);

    // Frame queue, for tests: the grid's state.
    int totstep() const { return totstep_; }
    int gridStep() const { return gridStep_; }
    int gridDirection() const { return gridDirection_; }
    float sceneMotion() const { return sceneMotion_; }
    size_t points() const { return track_.times.size(); }

private:
    void reset(FrameReport& report);
    void shiftGrid(double t, FrameReport& report);
    std::array<int, GridDetector::kColumns> columns() const;
    void detect(const image::Frame& frame, double t, int highest, FrameReport& report);
    struct Position {
        float at = 0;      // pixels from the entry edge
        bool cut = false;  // the change reaches the end of the search: the edge may lie beyond
    };
    Position position(const image::Frame& frame, int highest) const;
    float inFrame(double picturePosition) const;
    void finish(FrameReport& report);

    std::atomic<bool> tracking_{false};
    std::atomic<bool> resetDetect_{false};
    std::atomic<bool> checkExp_{false};
    std::atomic<uint64_t> settings_{0};  // direction and sensitivity, written whole

    GridDetector grid_;
    bool zoneB_ = false;
    int gridDirection_ = 0, gridStep_ = 0, totstep_ = 0;
    int frameCount_ = 0, lostCount_ = 0;
    float trackPos_ = 0;
    bool snapTaken_ = false;
    float sceneMotion_ = 0;
    bool warned_ = false;  // the motion warning shows
    std::optional<double> startTime_;  // the first detection's time: none before it
    SpeedMTrack track_;
    image::FrameMetadata exposure_;
    image::FramePtr last_;  // the last frame read, as searched
    kit::PictureStretch stretch_;
    kit::PictureSpan span_;  // where the last frame's picture lay
};

}  // namespace meters
