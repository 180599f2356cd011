/*
 * Checks object detection from the choice of model files, through loading, to the observations
 * detect() returns. The ConvertedModel tests share one loaded detector and look at a known
 * photograph, covering ranking, box coordinates, thresholds, threads and bad crops. They are
 * skipped when the model or the picture is absent. The remaining tests need no real model: they
 * cover the label table, loading from missing or broken files, and the default paths taken from
 * the settings.
 */
#include "platform/vision/object_detector.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <opencv2/imgcodecs.hpp>
#include <thread>

#include "platform/vision/coco_labels.h"
#include "platform/vision/nv12_crop.h"
#include "platform/settings/platform_settings.h"
#include "support/test_env.h"

namespace vision {
namespace {

const std::filesystem::path kModelDir = QUORVEX_TEST_MODEL_DIR;
const std::filesystem::path kDarknet = QUORVEX_DARKNET_DATA;

// Only builds the paths and does not look at the disk, so it serves for missing and broken models
// too. The Darknet fields keep their defaults.
ObjectModelFiles ssdFiles(const std::filesystem::path& dir) {
    ObjectModelFiles files;
    files.ssdGraph = (dir / "coco_ssd.pb").string();
    files.ssdTextGraph = (dir / "coco_ssd.pbtxt").string();
    return files;
}

// Returns null when the picture cannot be read, which SetUp turns into a skip. The sides are cut
// to even numbers so that each chroma pair covers a full 2x2 block, and rows get 32 bytes of
// padding.
image::FramePtr pictureFrame(const std::filesystem::path& path) {
    const cv::Mat bgr = cv::imread(path.string(), cv::IMREAD_COLOR);
    if (bgr.empty()) return nullptr;
    return frameFromBgr(bgr(cv::Rect(0, 0, bgr.cols & ~1, bgr.rows & ~1)).clone(), 0, 32);
}

// The result points into o.labels, so it is valid only while that observation lives unchanged;
// null means the label is not there.
const Label* labelNamed(const Observation& o, const std::string& name) {
    for (const Label& l : o.labels)
        if (l.identifier == name) return &l;
    return nullptr;
}

// The numbers are the COCO ids, which start at 1 and have gaps: they run to 90 for 80 classes. 0
// and 91 lie just outside and give an empty name.
TEST(CocoLabel, NumbersTheClassesAsTheModelDoes) {
    EXPECT_EQ(cocoLabel(1), "person");
    EXPECT_EQ(cocoLabel(3), "car");
    EXPECT_EQ(cocoLabel(8), "truck");
    EXPECT_EQ(cocoLabel(18), "dog");
    EXPECT_EQ(cocoLabel(90), "toothbrush");
    EXPECT_EQ(cocoLabel(0), "");
    EXPECT_EQ(cocoLabel(91), "");
}

// Loads the model once for the whole suite and reads the picture anew for each test. The detector
// is static and shared, so a test must not replace it or rely on what an earlier one did with it.
class ConvertedModel : public ::testing::Test {
protected:
    static void SetUpTestSuite() {
        // Without the graph file detector_ stays null, which SetUp takes as the sign to skip. The
        // text graph is not checked here; if it alone is missing, loading is expected to fail and
        // SetUp reports it.
        if (std::filesystem::exists(kModelDir / "coco_ssd.pb")) detector_ = loadObjectDetector(ssdFiles(kModelDir));
    }
    static void TearDownTestSuite() { detector_.reset(); }
    // Absent files skip the test, but a model that is there and does not load is a failure. A skip
    // or a failed assertion here keeps the test body from running, so the bodies use detector_ and
    // dog_ unchecked.
    void SetUp() override {
        if (!detector_)
            GTEST_SKIP() << "no converted model in " << kModelDir
                         << " (scripts/fetch-model could not fetch it, e.g. without network)";
        ASSERT_TRUE(detector_->available()) << detector_->loadError();
        dog_ = pictureFrame(kDarknet / "data/dog.jpg");
        if (!dog_) GTEST_SKIP() << "no " << kDarknet / "data/dog.jpg";
    }
    static inline ObjectDetectorPtr detector_;
    image::FramePtr dog_;
};

// dog.jpg: a bicycle, a dog, and a pickup parked at the upper right.
TEST_F(ConvertedModel, FindsThePickupAsACar) {
    const Detection d = detector_->detect(*dog_, {0, 0, dog_->width(), dog_->height()});
    ASSERT_FALSE(d.failed()) << d.error;
    const Observation* car = nullptr;
    // Keeps the first car met, which is the most confident one because the observations come
    // ranked, as checked further down.
    for (const Observation& o : d.observations)
        if (o.labels.front().identifier == "car") car = car ? car : &o;
    ASSERT_NE(car, nullptr);
    EXPECT_NEAR(car->confidence, 0.88, 0.05);
    EXPECT_EQ(car->confidence, car->labels.front().confidence);
    // Upper right of the picture; the origin is at the bottom-left.
    EXPECT_NEAR(car->boundingBox.x, 0.60, 0.03);
    EXPECT_NEAR(car->boundingBox.x + car->boundingBox.width, 0.90, 0.03);
    // y is the lower edge measured from the bottom: 0.70 means the box ends 30% down from the top
    // of the picture, and y plus height, 0.86, means it starts 14% down.
    EXPECT_NEAR(car->boundingBox.y, 1 - 0.30, 0.03);
    EXPECT_NEAR(car->boundingBox.y + car->boundingBox.height, 1 - 0.14, 0.03);
    // The same box also reads as a truck, ranked below the car; it does not come out twice.
    const Label* truck = labelNamed(*car, "truck");
    ASSERT_NE(truck, nullptr);
    EXPECT_LT(truck->confidence, car->confidence);
    // Comparing addresses works because the loop takes references into the same vector that car
    // points into.
    for (const Observation& o : d.observations) EXPECT_TRUE(&o == car || o.labels.front().identifier != "truck");
    // Ranked, and the bicycle and the dog are there too.
    for (size_t i = 1; i < d.observations.size(); ++i)
        EXPECT_GE(d.observations[i - 1].confidence, d.observations[i].confidence);
    bool bicycle = false, dog = false;
    for (const Observation& o : d.observations) {
        bicycle |= o.labels.front().identifier == "bicycle";
        dog |= o.labels.front().identifier == "dog";
    }
    EXPECT_TRUE(bicycle && dog);
}

TEST_F(ConvertedModel, BoxesAreNormalisedWithinTheCrop) {
    // The right half of the picture: the pickup fills more of it, at the same place in the frame.
    const PixelRect crop{dog_->width() / 2, 0, dog_->width() / 2, dog_->height()};
    const Detection d = detector_->detect(*dog_, crop);
    ASSERT_FALSE(d.failed()) << d.error;
    ASSERT_FALSE(d.observations.empty());
    const Observation& first = d.observations.front();
    ASSERT_EQ(first.labels.front().identifier, "car");
    EXPECT_GT(first.confidence, 0.5);
    // Converts the frame position to the right half: (0.60 - 0.5) / 0.5 = 0.2 for the left edge
    // and 0.8 for the right. The crop is half as wide, so the 0.03 allowed in the full frame
    // becomes 0.06.
    EXPECT_NEAR(first.boundingBox.x, (0.60 - 0.5) / 0.5, 0.06);
    EXPECT_NEAR(first.boundingBox.x + first.boundingBox.width, (0.90 - 0.5) / 0.5, 0.06);
}

TEST_F(ConvertedModel, ThresholdsOfTheRequestApply) {
    const PixelRect all{0, 0, dog_->width(), dog_->height()};
    DetectionThresholds strict;
    strict.confidenceThreshold = 0.9;
    const Detection few = detector_->detect(*dog_, all, strict);
    ASSERT_FALSE(few.failed());
    // The threshold holds for each label, so lower-ranked labels of a kept box must reach it as
    // well.
    for (const Observation& o : few.observations)
        for (const Label& l : o.labels) EXPECT_GE(l.confidence, 0.9f);
    DetectionThresholds loose;
    loose.confidenceThreshold = 0.05;
    EXPECT_GT(detector_->detect(*dog_, all, loose).observations.size(), few.observations.size());
}

TEST_F(ConvertedModel, RequestsFromSeveralThreadsAgree) {
    const PixelRect all{0, 0, dog_->width(), dog_->height()};
    const Detection alone = detector_->detect(*dog_, all);
    std::vector<Detection> results(3);
    std::vector<std::thread> threads;
    // Each thread writes to its own element of results, which has its full size beforehand, so
    // nothing moves while they run. What they share is the detector and the frame.
    for (Detection& r : results) threads.emplace_back([&] { r = detector_->detect(*dog_, all); });
    for (std::thread& t : threads) t.join();
    for (const Detection& r : results) {
        ASSERT_EQ(r.observations.size(), alone.observations.size());
        EXPECT_FLOAT_EQ(r.observations.front().confidence, alone.observations.front().confidence);
    }
}

TEST_F(ConvertedModel, UnusableCropsFailTheRequest) {
    // No width, a start left of the frame, and a crop that runs 10 columns past the right edge.
    for (const PixelRect crop : {PixelRect{0, 0, 0, 10}, PixelRect{-2, 0, 100, 100},
                                 PixelRect{dog_->width() - 10, 0, 20, 20}}) {
        const Detection d = detector_->detect(*dog_, crop);
        EXPECT_TRUE(d.failed());
        EXPECT_TRUE(d.observations.empty());
    }
    EXPECT_TRUE(detector_->detect(*image::Frame::withoutPixels(1), {0, 0, 10, 10}).failed());
}

TEST(ObjectDetectorWithoutModel, IsAbsentAndFailsEveryRequest) {
    const auto dir = testenv::freshDir("no-model");
    std::ofstream(dir / "coco_ssd.pb") << "not a graph";
    std::ofstream(dir / "coco_ssd.pbtxt") << "node { name: ";
    // Two ways to fail: a directory that does not exist, and files that are there but cannot be
    // parsed. Both must give a detector object that carries an error, not a null pointer.
    for (const ObjectModelFiles& files : {ssdFiles(dir / "missing"), ssdFiles(dir)}) {
        const ObjectDetectorPtr detector = loadObjectDetector(files);
        ASSERT_TRUE(detector);
        EXPECT_FALSE(detector->available());
        EXPECT_FALSE(detector->loadError().empty());
        const auto frame = frameFromBgr(cv::Mat(64, 64, CV_8UC3, cv::Scalar(90, 90, 90)), 0);
        const Detection d = detector->detect(*frame, {0, 0, 64, 64});
        EXPECT_TRUE(d.failed());
        EXPECT_TRUE(d.observations.empty());
    }
}

TEST(ObjectDetectorDefaults, TakeTheDarknetModelOnlyWhenItsWeightsAreThere) {
    const auto dir = testenv::freshDir("settings-model");
    setenv("QUORVEX_DETECTOR_MODEL_DIR", dir.c_str(), 1);
    setenv("QUORVEX_DETECTOR_WEIGHTS", (dir / "yolo.weights").c_str(), 1);
    // The variables count only once the settings are read again, so this has to follow both setenv
    // calls.
    settings::reloadPlatform();
    ObjectModelFiles files = defaultObjectModelFiles();
    EXPECT_EQ(files.darknetWeights, "");  // not there: the converted model is used
    std::ofstream(dir / "yolo.weights") << "w";
    std::ofstream(dir / "coco_ssd.pb") << "pb";
    std::ofstream(dir / "coco_ssd.pbtxt") << "pbtxt";
    // No reload in between: the files are looked for at each call, so weights that appear later
    // are picked up. Their one-byte content shows that only presence decides here; the fit is left
    // to loading.
    files = defaultObjectModelFiles();
    EXPECT_EQ(files.darknetWeights, (dir / "yolo.weights").string());
    EXPECT_EQ(files.darknetCfg, "/usr/share/darknet/cfg/yolov3-tiny.cfg");
    EXPECT_EQ(files.darknetNames, "/usr/share/darknet/data/coco.names");
    EXPECT_EQ(files.ssdGraph, (dir / "coco_ssd.pb").string());
    EXPECT_EQ(files.ssdTextGraph, (dir / "coco_ssd.pbtxt").string());
    unsetenv("QUORVEX_DETECTOR_MODEL_DIR");
    unsetenv("QUORVEX_DETECTOR_WEIGHTS");
    // Puts the settings back for later tests in the same process. The checks above are all EXPECT,
    // so this is reached even when one fails.
    settings::reloadPlatform();
}

}  // namespace
}  // namespace vision
