#include "platform/vision/darknet_cfg.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <vector>

#include "platform/vision/nv12_crop.h"
#include "platform/vision/object_detector.h"
#include "support/test_env.h"

namespace vision {
namespace {

const std::filesystem::path kTinyYoloCfg = std::filesystem::path(QUORVEX_DARKNET_DATA) / "cfg/yolov3-tiny.cfg";

// One 3x3 convolution with batch normalisation from 3 to 4 channels: 4 biases, 3 x 4 statistics
// and 4 x 3 x 3 x 3 weights = 124 floats. The route then joins it with itself: 8 channels into
// a 1x1 convolution of 2 filters without normalisation: 2 + 2 x 8 = 18 floats.
const char* kSmallCfg = R"([net]
width=32
height=32
channels=3

[convolutional]
batch_normalize=1
filters=4
size=3
stride=1
pad=1
activation=leaky

[route]
layers=-1,0

[convolutional]
filters=2
size=1
activation=linear
)";
constexpr int64_t kSmallParameters = 124 + 18;

std::filesystem::path writeFile(const std::filesystem::path& path, const std::string& text) {
    std::ofstream(path, std::ios::binary) << text;
    return path;
}

std::filesystem::path writeWeights(const std::filesystem::path& path, int major, int minor, size_t seenBytes,
                                   int64_t floats) {
    std::ofstream out(path, std::ios::binary);
    const int32_t header[3] = {major, minor, 0};
    out.write(reinterpret_cast<const char*>(header), sizeof header);
    const std::vector<char> zeros(seenBytes + size_t(floats) * 4, 0);
    out.write(zeros.data(), std::streamsize(zeros.size()));
    return path;
}

TEST(DarknetShape, CountsTheParametersOfTheNetwork) {
    const auto dir = testenv::freshDir("cfg");
    std::string error;
    const auto small = readDarknetShape(writeFile(dir / "small.cfg", kSmallCfg).string(), &error);
    ASSERT_TRUE(small) << error;
    EXPECT_EQ(small->inputWidth, 32);
    EXPECT_EQ(small->parameters, kSmallParameters);

    if (!std::filesystem::exists(kTinyYoloCfg)) GTEST_SKIP() << "no " << kTinyYoloCfg;
    const auto tiny = readDarknetShape(kTinyYoloCfg.string(), &error);
    ASSERT_TRUE(tiny) << error;
    EXPECT_EQ(tiny->inputWidth, 416);
    // The published trained weights file of this network is 35434956 bytes with its 20-byte header.
    EXPECT_EQ(tiny->parameters * 4 + 20, 35434956);
}

TEST(DarknetShape, RefusesDescriptionsItCannotCount) {
    const auto dir = testenv::freshDir("badcfg");
    const std::string cases[] = {
        "[convolutional]\nfilters=2\n",                                         // no [net]
        "[net]\nwidth=32\nheight=32\nchannels=3\n[lstm]\noutput=4\n",           // unknown kind
        "[net]\nwidth=32\nheight=32\nchannels=3\n[route]\nlayers=-3\n",         // route outside
        "[net]\nwidth=32\nheight=32\nchannels=3\n[convolutional]\nfilters=x\n", // not a number
        "[net]\nchannels=3\n",                                                  // no input size
    };
    for (const std::string& cfg : cases) {
        std::string error;
        EXPECT_FALSE(readDarknetShape(writeFile(dir / "bad.cfg", cfg).string(), &error)) << cfg;
        EXPECT_FALSE(error.empty()) << cfg;
    }
    std::string error;
    EXPECT_FALSE(readDarknetShape((dir / "absent.cfg").string(), &error));
}

TEST(DarknetWeights, MustHaveExactlyTheSizeTheDescriptionNeeds) {
    const auto dir = testenv::freshDir("weights");
    const DarknetShape shape{32, 32, kSmallParameters};
    struct Case {
        int major, minor;
        size_t seenBytes;
        int64_t floats;
        bool ok;
    };
    const Case cases[] = {
        {0, 2, 8, kSmallParameters, true},       // 64-bit image count from version 0.2
        {1, 0, 8, kSmallParameters, true},
        {0, 1, 4, kSmallParameters, true},       // 32-bit count before it
        {0, 1, 8, kSmallParameters, false},
        {0, 2, 8, kSmallParameters - 1, false},  // short: OpenCV would read past the end
        {0, 2, 8, kSmallParameters + 1, false},  // weights of another network
    };
    for (const Case& c : cases) {
        const auto path = writeWeights(dir / "w.weights", c.major, c.minor, c.seenBytes, c.floats);
        EXPECT_EQ(checkDarknetWeights(shape, path.string()).empty(), c.ok)
            << c.major << "." << c.minor << " " << c.floats;
    }
    EXPECT_FALSE(checkDarknetWeights(shape, (dir / "absent").string()).empty());
}

TEST(DarknetDetector, LoadsOnlyWeightsThatFitItsDescription) {
    if (!std::filesystem::exists(kTinyYoloCfg)) GTEST_SKIP() << "no " << kTinyYoloCfg;
    const auto dir = testenv::freshDir("darknet");
    ObjectModelFiles files;
    files.darknetCfg = kTinyYoloCfg.string();
    files.darknetNames = (std::filesystem::path(QUORVEX_DARKNET_DATA) / "data/coco.names").string();

    files.darknetWeights = writeWeights(dir / "short.weights", 0, 2, 8, 1000).string();
    const ObjectDetectorPtr wrong = loadObjectDetector(files);
    EXPECT_FALSE(wrong->available());
    EXPECT_NE(wrong->loadError().find("35434956"), std::string::npos) << wrong->loadError();

    // Untrained (all-zero) weights of the right size load and run.
    files.darknetWeights = writeWeights(dir / "zero.weights", 0, 2, 8, (35434956 - 20) / 4).string();
    const ObjectDetectorPtr zero = loadObjectDetector(files);
    ASSERT_TRUE(zero->available()) << zero->loadError();
    const auto frame = frameFromBgr(cv::Mat(96, 128, CV_8UC3, cv::Scalar(40, 120, 200)), 0);
    DetectionThresholds t;
    t.confidenceThreshold = 0.3;  // an untrained net scores every class 0.5 x 0.5
    const Detection d = zero->detect(*frame, {0, 0, 128, 96}, t);
    EXPECT_FALSE(d.failed()) << d.error;
    EXPECT_TRUE(d.observations.empty());
}

}  // namespace
}  // namespace vision
