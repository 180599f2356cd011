#pragma once
// Finds objects of the COCO classes (car, truck, ...) in a crop of a camera frame.
#include <memory>
#include <optional>
#include <string>

#include "platform/image/frame.h"
#include "platform/vision/observation.h"

namespace vision {

// Suppression settings of one request; unset = the model's own default.
struct DetectionThresholds {
    std::optional<double> iouThreshold;         // overlap above which boxes of one class merge
    std::optional<double> confidenceThreshold;  // lowest confidence reported
};

class ObjectDetector {
public:
    virtual ~ObjectDetector() = default;

    // False when no model could be loaded: then every request fails with loadError().
    virtual bool available() const = 0;
    virtual std::string loadError() const = 0;

    // Runs the model on `crop` (frame pixels, top-left origin) of an NV12 frame, the crop
    // stretched to the model's input (scale to fill). Safe to call from several threads;
    // calls on one detector are serialised.
    Detection detect(const image::Frame& frame, const PixelRect& crop,
                     const DetectionThresholds& thresholds = {}) {
        return run(frame, crop, thresholds);
    }

private:
    virtual Detection run(const image::Frame& frame, const PixelRect& crop,
                          const DetectionThresholds& thresholds) = 0;
};

using ObjectDetectorPtr = std::shared_ptr<ObjectDetector>;

// Where the model lies. The converted COCO SSD model is the default; a darknet model
// (cfg + weights + names) is used when its paths are set.
struct ObjectModelFiles {
    std::string ssdGraph;      // frozen graph (.pb)
    std::string ssdTextGraph;  // its text graph for OpenCV (.pbtxt)
    std::string darknetCfg;
    std::string darknetWeights;
    std::string darknetNames;  // one class name a line
};

// The files the platform settings name: the darknet cfg, names and weights when that weights file
// exists; else the converted model (coco_ssd.pb, coco_ssd.pbtxt) in the model folder, or the one
// the build converted when the folder holds none.
ObjectModelFiles defaultObjectModelFiles();

// Loads the model; never null. When loading fails the detector is not available() and says why.
ObjectDetectorPtr loadObjectDetector(const ObjectModelFiles& files);

}  // namespace vision
