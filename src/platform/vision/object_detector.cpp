/*
 * Turns a crop of a camera frame into ranked observations with an OpenCV network, either a darknet
 * YOLO model or a TensorFlow SSD. The loader picks the kind from the given paths and turns a
 * failed load into a detector that answers each request with the reason. A request is cut to RGB,
 * made into a blob, passed through the network, decoded into candidates in input pixels, then
 * merged and normalised to the crop. The network subclasses differ only in blob, output names and
 * decoding. Requests share one network, so a mutex guards its passes; the other steps use local
 * data and members fixed at construction.
 */
#include "platform/vision/object_detector.h"

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <map>
#include <mutex>
#include <opencv2/dnn.hpp>
#include <opencv2/imgproc.hpp>

#include "platform/core/log.h"
#include "platform/settings/platform_settings.h"
#include "platform/vision/coco_labels.h"
#include "platform/vision/darknet_cfg.h"
#include "platform/vision/nv12_crop.h"

namespace vision {
namespace {

// The model's own suppression settings, used when a request leaves them unset.
constexpr double kDefaultIou = 0.45;
constexpr double kDefaultConfidence = 0.25;

// One box before merging. `labels` must not be empty: rankAndMerge reads its front without a
// check, so both decoders drop boxes that have no label.
struct Candidate {
    cv::Rect2d box;  // in input pixels, top-left origin
    std::vector<Label> labels;
};

// Overlap area over joint area. Two 10 x 10 boxes shifted by 5 share 50 of 150, giving 0.33, which
// stays below the default 0.45. Boxes apart give 0, and so do two empty ones, where the division
// would be 0 / 0.
double iou(const cv::Rect2d& a, const cv::Rect2d& b) {
    const double inter = (a & b).area();
    const double uni = a.area() + b.area() - inter;
    return uni > 0 ? inter / uni : 0;
}

// Ranks the candidates and merges those that overlap a better one by more than `iouThreshold`
// into it, whatever their class: the better box keeps the other's label as a lower-ranked one.
// So one object yields one observation whose labels say what it may be ("truck", then "car").
std::vector<Observation> rankAndMerge(std::vector<Candidate> candidates, double iouThreshold, cv::Size input) {
    // Labels first: the sort of the candidates below compares their front labels, which must
    // already be the best ones.
    for (Candidate& c : candidates)
        std::stable_sort(c.labels.begin(), c.labels.end(),
                         [](const Label& a, const Label& b) { return a.confidence > b.confidence; });
    std::stable_sort(candidates.begin(), candidates.end(), [](const Candidate& a, const Candidate& b) {
        return a.labels.front().confidence > b.labels.front().confidence;
    });
    std::vector<Candidate> kept;
    // Best first, so a box is compared only with kept boxes that score at least as high. A box
    // merged away absorbs nothing itself: if B merges into A and C overlaps only B, C is kept.
    for (Candidate& c : candidates) {
        auto owner = std::find_if(kept.begin(), kept.end(),
                                  [&](const Candidate& k) { return iou(k.box, c.box) > iouThreshold; });
        if (owner == kept.end()) {
            kept.push_back(std::move(c));
            continue;
        }
        // A class the owner already lists is not added twice and keeps the owner's confidence.
        for (const Label& label : c.labels) {
            auto same = std::find_if(owner->labels.begin(), owner->labels.end(),
                                     [&](const Label& l) { return l.identifier == label.identifier; });
            if (same == owner->labels.end()) owner->labels.push_back(label);
        }
        // Added labels stand at the end and need ranking. None scores above the owner's front
        // label, and the sort is stable, so that label stays first and `kept` stays in descending
        // order.
        std::stable_sort(owner->labels.begin(), owner->labels.end(),
                         [](const Label& a, const Label& b) { return a.confidence > b.confidence; });
    }
    std::vector<Observation> out;
    // The whole crop was stretched to the input, so dividing by the input size gives positions
    // relative to the crop, whatever its shape.
    for (const Candidate& c : kept)
        out.push_back({c.labels,
                       normalizeBox(c.box.x, c.box.y, c.box.x + c.box.width, c.box.y + c.box.height, input.width,
                                    input.height),
                       c.labels.front().confidence});
    return out;
}

// Stands in for a model that did not load, so callers always hold a usable pointer and get the
// reason from each request.
class AbsentDetector final : public ObjectDetector {
public:
    explicit AbsentDetector(std::string why) : why_(std::move(why)) {}
    bool available() const override { return false; }
    std::string loadError() const override { return why_; }

private:
    Detection run(const image::Frame&, const PixelRect&, const DetectionThresholds&) override {
        return {{}, "no detection model: " + why_};
    }
    std::string why_;
};

// Shared by both network kinds: crop checks, one forward pass at a time.
class DnnDetector : public ObjectDetector {
public:
    DnnDetector(cv::dnn::Net net, cv::Size input) : net_(std::move(net)), input_(input) {}
    bool available() const override { return true; }
    std::string loadError() const override { return {}; }

protected:
    // The crop stretched to the input size (scale to fill), RGB.
    virtual cv::Mat blobFor(const cv::Mat& rgb) const = 0;
    // Runs outside the lock, possibly on several threads at once, so it may read only members that
    // stay fixed after construction. Returned labels must lie between `minConfidence` and 1.
    virtual std::vector<Candidate> decode(const std::vector<cv::Mat>& outputs, float minConfidence) const = 0;
    virtual std::vector<std::string> outputNames() const = 0;
    cv::dnn::Net net_;  // forward passes only under mutex_
    cv::Size input_;

private:
    Detection run(const image::Frame& frame, const PixelRect& crop, const DetectionThresholds& t) override {
        if (std::string why = checkCrop(frame, crop); !why.empty()) return {{}, why};
        const double iouThreshold = t.iouThreshold.value_or(kDefaultIou);
        const double minConfidence = t.confidenceThreshold.value_or(kDefaultConfidence);
        try {
            // Cropping and scaling happen before the lock, so a waiting request has its blob
            // ready.
            const cv::Mat blob = blobFor(cropToRgb(frame, crop));
            std::vector<cv::Mat> outputs;
            {
                // Input, pass and copy form one unit: another thread setting its input in between
                // would give this request the wrong picture's results, and a later pass could
                // overwrite outputs not yet copied.
                std::lock_guard lock(mutex_);
                net_.setInput(blob);
                net_.forward(outputs, outputNames());
                for (cv::Mat& m : outputs) m = m.clone();  // the net reuses its buffers
            }
            return {rankAndMerge(decode(outputs, static_cast<float>(minConfidence)), iouThreshold, input_), {}};
        } catch (const cv::Exception& e) {
            return {{}, std::string("inference failed: ") + e.what()};
        }
    }

    std::mutex mutex_;
};

// The converted COCO SSD: 300 x 300 RGB in 0..255 (the graph scales it), detections out as
// [image, class id, confidence, left, top, right, bottom] normalised to the input.
class SsdDetector final : public DnnDetector {
public:
    explicit SsdDetector(cv::dnn::Net net) : DnnDetector(std::move(net), {300, 300}) {}

private:
    cv::Mat blobFor(const cv::Mat& rgb) const override {
        cv::Mat resized;
        // Already brought to the input size here, so blobFromImage has nothing left to scale.
        // Channels are not swapped because the crop is RGB already.
        cv::resize(rgb, resized, input_, 0, 0, cv::INTER_LINEAR);
        return cv::dnn::blobFromImage(resized, 1.0, input_, cv::Scalar(), false, false, CV_32F);
    }
    std::vector<std::string> outputNames() const override { return {"detection_out"}; }
    std::vector<Candidate> decode(const std::vector<cv::Mat>& outputs, float minConfidence) const override {
        const cv::Mat& out = outputs.at(0);
        // Seven floats a detection, whatever the leading dimensions: 700 values are 100 rows.
        const int rows = out.total() / 7;
        const float* d = out.ptr<float>();
        std::vector<Candidate> found;
        for (int i = 0; i < rows; ++i, d += 7) {
            const int id = static_cast<int>(d[1]);
            const std::string name = cocoLabel(id);
            // The negated comparisons also reject NaN, which would otherwise upset the sorting.
            // Ids without a label are dropped.
            if (name.empty() || !(d[2] >= minConfidence) || !(d[2] <= 1.0f)) continue;
            const double w = input_.width, h = input_.height;
            // Corners become origin and size: left 0.2 and right 0.5 of 300 give x 60 and width
            // 90.
            found.push_back({cv::Rect2d(d[3] * w, d[4] * h, (d[5] - d[3]) * w, (d[6] - d[4]) * h), {{name, d[2]}}});
        }
        return found;
    }
};

// A darknet YOLO network: RGB in 0..1 at the cfg's size; each output row is
// [centre x, centre y, width, height, objectness, class scores...] normalised to the input.
class DarknetDetector final : public DnnDetector {
public:
    // `outputs_` is asked of `net_`, not of the parameter, which has been moved into the base by
    // then.
    DarknetDetector(cv::dnn::Net net, cv::Size input, std::vector<std::string> names)
        : DnnDetector(std::move(net), input), names_(std::move(names)), outputs_(net_.getUnconnectedOutLayersNames()) {}

private:
    cv::Mat blobFor(const cv::Mat& rgb) const override {
        return cv::dnn::blobFromImage(rgb, 1.0 / 255.0, input_, cv::Scalar(), false, false, CV_32F);
    }
    std::vector<std::string> outputNames() const override { return outputs_; }
    std::vector<Candidate> decode(const std::vector<cv::Mat>& outputs, float minConfidence) const override {
        std::vector<Candidate> found;
        for (const cv::Mat& out : outputs) {
            if (out.dims != 2 || out.cols < 5) continue;
            for (int r = 0; r < out.rows; ++r) {
                const float* row = out.ptr<float>(r);
                Candidate c;
                // Each class score that passes becomes a label, so one row can carry several.
                // Objectness in column 4 is not consulted.
                for (int k = 5; k < out.cols; ++k)
                    if (row[k] >= minConfidence && row[k] <= 1.0f) {
                        // A class beyond the names file is reported by its number.
                        const size_t id = size_t(k - 5);
                        c.labels.push_back({id < names_.size() ? names_[id] : std::to_string(id), row[k]});
                    }
                if (c.labels.empty()) continue;
                // Centre to corner: at input width 416, centre 0.5 and width 0.25 give w 104 and x
                // = 208 - 52 = 156.
                const double w = row[2] * input_.width, h = row[3] * input_.height;
                c.box = cv::Rect2d(row[0] * input_.width - w / 2, row[1] * input_.height - h / 2, w, h);
                found.push_back(std::move(c));
            }
        }
        return found;
    }
    std::vector<std::string> names_;
    std::vector<std::string> outputs_;
};

ObjectDetectorPtr loadDarknet(const ObjectModelFiles& files) {
    std::string error;
    auto shape = readDarknetShape(files.darknetCfg, &error);
    if (!shape) return std::make_shared<AbsentDetector>(error);
    // Must come before readNetFromDarknet, which does not itself guard against a short weights
    // file.
    if (error = checkDarknetWeights(*shape, files.darknetWeights); !error.empty())
        return std::make_shared<AbsentDetector>(error);
    std::vector<std::string> names;
    std::ifstream in(files.darknetNames);
    if (!in) return std::make_shared<AbsentDetector>("cannot read the class names " + files.darknetNames);
    for (std::string line; std::getline(in, line);) {
        // Files with Windows line ends would otherwise give labels ending in a carriage return.
        // Blank lines are kept, because a name's position is its class id.
        if (!line.empty() && line.back() == '\r') line.pop_back();
        names.push_back(line);
    }
    try {
        cv::dnn::Net net = cv::dnn::readNetFromDarknet(files.darknetCfg, files.darknetWeights);
        if (net.empty()) return std::make_shared<AbsentDetector>("the darknet model is empty");
        return std::make_shared<DarknetDetector>(std::move(net), cv::Size(shape->inputWidth, shape->inputHeight),
                                                 std::move(names));
    } catch (const cv::Exception& e) {
        return std::make_shared<AbsentDetector>(std::string("the darknet model does not load: ") + e.what());
    }
}

}  // namespace

ObjectModelFiles defaultObjectModelFiles() {
    const auto settings = settings::platform();
    ObjectModelFiles files;
    std::error_code ec;
    // Only the weights file decides; a missing cfg or names file shows up later as a load error.
    // The error_code overload counts an unreadable path as absent instead of throwing.
    if (std::filesystem::is_regular_file(settings->detectorWeights(), ec)) {
        files.darknetWeights = settings->detectorWeights().string();
        files.darknetCfg = settings->detectorConfig().string();
        files.darknetNames = settings->detectorNames().string();
    }
    std::filesystem::path dir = settings->detectorModelDir();
#ifdef QUORVEX_BUILD_MODEL_DIR
    // The build's folder is taken only if it really holds the graph; otherwise the configured
    // folder stays, and the load error names that one.
    if (!std::filesystem::exists(dir / "coco_ssd.pb", ec) &&
        std::filesystem::exists(std::filesystem::path(QUORVEX_BUILD_MODEL_DIR) / "coco_ssd.pb", ec))
        dir = QUORVEX_BUILD_MODEL_DIR;
#endif
    files.ssdGraph = (dir / "coco_ssd.pb").string();
    files.ssdTextGraph = (dir / "coco_ssd.pbtxt").string();
    return files;
}

ObjectDetectorPtr loadObjectDetector(const ObjectModelFiles& files) {
    ObjectDetectorPtr detector;
    // Set darknet weights are final: if they fail to load, the SSD is not tried in their place.
    if (!files.darknetWeights.empty()) {
        detector = loadDarknet(files);
    } else {
        std::error_code ec;
        if (!std::filesystem::is_regular_file(files.ssdGraph, ec) ||
            !std::filesystem::is_regular_file(files.ssdTextGraph, ec)) {
            detector = std::make_shared<AbsentDetector>("no model files at " + files.ssdGraph);
        } else {
            try {
                cv::dnn::Net net = cv::dnn::readNetFromTensorflow(files.ssdGraph, files.ssdTextGraph);
                // The explicit pointer type gives both branches of the conditional a common type.
                detector = net.empty() ? ObjectDetectorPtr(std::make_shared<AbsentDetector>("the model is empty"))
                                       : std::make_shared<SsdDetector>(std::move(net));
            } catch (const cv::Exception& e) {
                detector = std::make_shared<AbsentDetector>(std::string("the model does not load: ") + e.what());
            }
        }
    }
    qlog::line(detector->available() ? "object detector loaded" : "object detector absent: " + detector->loadError());
    return detector;
}

}  // namespace vision
