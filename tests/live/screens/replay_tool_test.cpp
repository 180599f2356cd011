// The replay tool end to end: generated movies with known speeds through the real screen.
#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>
#include <fstream>
#include <nlohmann/json.hpp>
#include <optional>
#include <sstream>

#include <opencv2/imgcodecs.hpp>
#include <opencv2/imgproc.hpp>

#include "platform/image/convert.h"
#include "platform/media/movie_writer.h"
#include "support/replay_runner.h"
#include "support/speed_clip.h"
#include "support/test_env.h"

namespace {

namespace fs = std::filesystem;

using testenv::replay;
using testenv::ToolRun;

// The name picks the clip's directory. A failed write is reported but does not stop the caller,
// which still gets the path.
std::string makeClip(const char* name, const clips::BlockClip& spec) {
    const fs::path file = testenv::freshDir(name) / "clip.mov";
    std::string error;
    EXPECT_TRUE(clips::writeBlockClip(file.string(), spec, &error)) << error;
    return file.string();
}

struct SpeedCase {
    // Serves as the directory of the clip and as the gtest parameter name, so it must be unique
    // and use only letters, digits and underscores.
    const char* name;
    double speed;  // m/s, negative = from the right
    const char* unit;
    // Turns m/s into the unit the tool is asked for: 11 m/s x 3.6 = 39.6 km/h.
    double unitFactor;
    double distance, viewAngle;
};

class FirstResultTest : public ::testing::TestWithParam<SpeedCase> {};

TEST_P(FirstResultTest, IsWithinThreePercentOfTheTrueSpeed) {
    const SpeedCase& c = GetParam();
    clips::BlockClip spec;
    spec.distance = c.distance;
    spec.viewAngle = c.viewAngle;
    spec.crossings = {{0.3, c.speed}};
    // The absolute speed keeps the crossing time positive for objects from the right. The distance
    // and view angle are set first because the spec is handed over here.
    const double crossSeconds = 1400 / clips::pixelsPerSecond(spec, std::fabs(c.speed));
    // The clip holds 0.3 s before the object starts, the time it needs for 1400 pixels, and 0.5 s
    // after that.
    spec.duration = 0.3 + crossSeconds + 0.5;
    const std::string clip = makeClip(c.name, spec);
    const ToolRun r = replay({"live", "--movie", clip, "--distance", std::to_string(c.distance), "--hfov",
                              std::to_string(c.viewAngle), "--unit", c.unit});
    ASSERT_EQ(r.status, 0) << r.err;
    ASSERT_FALSE(r.lines.empty()) << r.err;
    const auto& first = r.lines.front();
    // The tool reports a magnitude in the chosen unit; the direction is checked apart from it,
    // through fromRight.
    const double truth = std::fabs(c.speed) * c.unitFactor;
    EXPECT_NEAR(first["speed"].get<double>(), truth, truth * 0.03);
    EXPECT_EQ(first["unit"], c.unit);
    EXPECT_EQ(first["fromRight"], c.speed < 0);
    EXPECT_GE(first["points"].get<int>(), 5);
    EXPECT_GT(first["time"].get<double>(), 0);
    // Finding the unit directly before the line break and "Time" shows that it closes the speed
    // line of the result text, as in "50.4 km/h\nTime".
    EXPECT_NE(first["text"].get<std::string>().find(std::string(" ") + c.unit + "\nTime"), std::string::npos);
}

// Both directions, every unit, several distances and view angles.
INSTANTIATE_TEST_SUITE_P(Clips, FirstResultTest,
                         ::testing::Values(SpeedCase{"left_ms", 8, "m/s", 1, 8, 60},
                                           SpeedCase{"right_kmh", -11, "km/h", 3.6, 10, 62},
                                           SpeedCase{"left_mph", 14, "mph", 2.237, 15, 50},
                                           SpeedCase{"right_knot", -5, "knot", 1.944, 4, 70}),
                         [](const auto& info) { return std::string(info.param.name); });

// One scene filmed at several picture shapes, each with the same view angle across its width: the
// narrower ones arrive between black bars and must still give the 16:9 speed. (A portrait picture
// leaves the entry zones almost wholly in the bars; the movie camera's tests measure that shape.)
TEST(ReplayToolTest, ThePictureShapeDoesNotChangeTheSpeed) {
    struct Shape {
        const char* name;
        int width, height;
    };
    // The 16:9 shape must stay first, because its result becomes the reference for the rest. The
    // upright 9x16 picture is held to the same limits as the others.
    const Shape shapes[] = {{"16x9", 1280, 720}, {"4x3", 960, 720}, {"3x2", 1080, 720}, {"9x16", 720, 1280}};
    const double truth = 8, distance = 10, viewAngle = 64;
    std::optional<double> wideSpeed;
    for (const Shape& shape : shapes) {
        SCOPED_TRACE(shape.name);
        clips::BlockClip spec;
        spec.distance = distance;
        spec.viewAngle = viewAngle;
        spec.width = shape.width;
        spec.height = shape.height;
        spec.crossings = {{0.3, truth}};
        spec.duration = 0.3 + 1400 / clips::pixelsPerSecond(spec, truth) + 0.5;
        const std::string clip = makeClip((std::string("shape_") + shape.name).c_str(), spec);
        const ToolRun r = replay({"live", "--movie", clip, "--distance", std::to_string(distance), "--hfov",
                                  std::to_string(viewAngle)});
        ASSERT_EQ(r.status, 0) << r.err;
        ASSERT_FALSE(r.lines.empty()) << r.err;
        const double speed = r.lines.front()["speed"].get<double>();
        EXPECT_NEAR(speed, truth, truth * 0.03);
        if (!wideSpeed) wideSpeed = speed;
        // Shapes must agree with each other within 1 %, which is tighter than the 3 % allowed
        // against the true speed. For the first shape this compares the value with itself.
        EXPECT_NEAR(speed, *wideSpeed, *wideSpeed * 0.01);
    }
}

TEST(ReplayToolTest, AutoResetMeasuresEveryCrossingAndWithoutItOnlyTheFirst) {
    // 20 m/s and 18 m/s at 20 m: about 1.3 s for each crossing, the second from the right
    // after the 2 s pause of the automatic restart.
    clips::BlockClip spec;
    spec.distance = 20;
    // The first object is gone by about 1.6 s, so a restart 2 s later is ready before the second
    // one starts at 4.0 s. The negative speed makes that one come from the right.
    spec.crossings = {{0.3, 20}, {4.0, -18}};
    spec.duration = 5.8;
    const std::string clip = makeClip("twice", spec);
    const std::vector<std::string> base = {"live", "--movie", clip, "--distance", "20", "--hfov", "60"};

    ToolRun once = replay(base);
    ASSERT_EQ(once.status, 0) << once.err;
    // The clip has two crossings, yet a run without --auto-reset must stop at one result.
    ASSERT_EQ(once.lines.size(), 1u);
    // The run starts before the first frame: the same movie gives the same answer every time.
    ToolRun again = replay(base);
    ASSERT_EQ(again.lines.size(), 1u);
    // Comparing the dumped JSON covers all fields of the result, not just the speed.
    EXPECT_EQ(again.lines[0].dump(), once.lines[0].dump());

    auto args = base;
    args.push_back("--auto-reset");
    ToolRun every = replay(args);
    ASSERT_EQ(every.status, 0) << every.err;
    ASSERT_EQ(every.lines.size(), 2u) << every.err;
    EXPECT_NEAR(every.lines[0]["speed"].get<double>(), 20, 20 * 0.03);
    EXPECT_FALSE(every.lines[0]["fromRight"].get<bool>());
    EXPECT_NEAR(every.lines[1]["speed"].get<double>(), 18, 18 * 0.03);
    EXPECT_TRUE(every.lines[1]["fromRight"].get<bool>());
}

// A real pickup (from Debian's darknet samples) driven across a real photo at a steady speed.
bool writeCarClip(const fs::path& file, double pixelsPerSecond, std::string* error) {
    const fs::path data = QUORVEX_DARKNET_DATA;
    const cv::Mat dog = cv::imread((data / "dog.jpg").string()), scenery = cv::imread((data / "giraffe.jpg").string());
    // imread reports a missing or unreadable file by returning an empty matrix, so this has to be
    // tested before the pictures are cropped and scaled.
    if (dog.empty() || scenery.empty()) {
        *error = "no darknet sample pictures in " + data.string();
        return false;
    }
    cv::Mat background, car;
    cv::resize(scenery, background, {1280, 720});
    // The empty size tells resize to use the factors instead: the 245 x 110 cut-out becomes a car
    // of 490 x 220.
    cv::resize(dog(cv::Rect(455, 70, 245, 110)), car, {}, 2, 2);  // the pickup at the upper right
    media::MovieWriter::Options options;
    options.codec = media::MovieWriter::Codec::mjpeg;
    options.quality = 90;
    auto writer = media::MovieWriter::create(file.string(), options, error);
    if (!writer) return false;
    const double enter = 0.2;  // seconds before the car's front reaches the picture
    // Long enough for the car to pass completely, plus 0.3 s: at 700 pixels per second that is 0.2
    // + (1280 + 490) / 700 + 0.3, about 3.03 s.
    const int frames = int(std::ceil((enter + (1280 + car.cols) / pixelsPerSecond + 0.3) * options.frameRate));
    for (int i = 0; i < frames; ++i) {
        const double t = i / options.frameRate;
        // Each frame needs its own copy. Drawing into the shared background would leave a trail of
        // earlier cars.
        cv::Mat picture = background.clone();
        // The front is the car's right edge. At t = 0.2 left is -490, so the front stands exactly
        // at column 0.
        const int left = int(std::lround((t - enter) * pixelsPerSecond)) - car.cols;
        // Only the part inside the picture is copied: with left = -100, columns 100 to 489 of the
        // car go to columns 0 to 389. Before the entry and after the exit x1 is not above x0 and
        // nothing is drawn, which avoids a rectangle of negative width.
        const int x0 = std::max(0, left), x1 = std::min(1280, left + car.cols);
        if (x1 > x0) car(cv::Rect(x0 - left, 0, x1 - x0, car.rows)).copyTo(picture(cv::Rect(x0, 330, x1 - x0, car.rows)));
        cv::Mat bgra;
        cv::cvtColor(picture, bgra, cv::COLOR_BGR2BGRA);
        // The vector takes a copy of the pixels, so the image does not depend on the matrix. A row
        // is 1280 x 4 = 5120 bytes, and t is the time of the frame.
        image::BgraImage image{1280, 720, int(bgra.step), std::vector<uint8_t>(bgra.datastart, bgra.dataend), t};
        auto frame = image::toNv12(image, image::YuvRange::full, error);
        if (!frame || !writer->append(*frame, error)) return false;
    }
    return writer->finish(error);
}

// Car mode searches every frame of a replay with the detection model, none dropped while it is
// busy, and two runs of one movie say the same.
TEST(ReplayToolTest, CarModeMeasuresARealCarOnARealBackground) {
    // The model is an optional download, so its absence skips the test instead of failing it.
    if (!fs::exists(fs::path(QUORVEX_TEST_MODEL_DIR) / "coco_ssd.pb"))
        GTEST_SKIP() << "no converted detection model (scripts/fetch-model could not fetch it)";
    for (double pixelsPerSecond : {700.0, 1000.0}) {
        SCOPED_TRACE(pixelsPerSecond);
        // Both speeds use the same path, so all replays of one clip must be done before the next
        // one is written.
        const fs::path clip = testenv::freshDir("car") / "car.mov";
        std::string error;
        ASSERT_TRUE(writeCarClip(clip, pixelsPerSecond, &error)) << error;
        const std::vector<std::string> args = {"live", "--movie", clip.string(), "--distance", "10", "--hfov",
                                               "60", "--mode", "car"};
        const ToolRun first = replay(args);
        ASSERT_EQ(first.status, 0) << first.err;
        ASSERT_EQ(first.lines.size(), 1u) << first.err;
        // At 10 m a 60 degree view is 2 x 10 x tan 30 = 11.55 m wide, spread over 1280 pixels. 700
        // pixels per second are thus 6.32 m/s and 1000 are 9.02 m/s.
        const double truth = pixelsPerSecond / 1280 * 10 * 2 * std::tan(M_PI / 6);
        EXPECT_NEAR(first.lines[0]["speed"].get<double>(), truth, truth * 0.05);
        // The check relies on the word "busy" in the tool's error output when a frame is dropped;
        // a changed wording there must be followed here.
        EXPECT_EQ(first.err.find("busy"), std::string::npos) << "a frame was dropped";
        if (pixelsPerSecond > 700) continue;  // once is enough to show a run repeats
        const ToolRun second = replay(args);
        ASSERT_EQ(second.lines.size(), 1u) << second.err;
        EXPECT_EQ(second.lines[0].dump(), first.lines[0].dump());
    }
}

TEST(ReplayToolTest, BadArgumentsAndUnreadableMoviesFailWithAMessage) {
    const fs::path junk = testenv::freshDir("junk") / "junk.mov";
    // The file exists but holds plain text, while the "missing" path below has a directory and no
    // file.
    std::ofstream(junk) << "this is not a movie";
    const std::string missing = (testenv::freshDir("missing") / "none.mov").string();
    const std::vector<std::vector<std::string>> cases = {
        {},
        {"video", "--movie", junk.string(), "--distance", "10", "--hfov", "60"},
        {"live", "--distance", "10", "--hfov", "60"},
        {"live", "--movie", junk.string(), "--hfov", "60"},
        {"live", "--movie", junk.string(), "--distance", "10"},
        {"live", "--movie", junk.string(), "--distance", "-3", "--hfov", "60"},
        {"live", "--movie", junk.string(), "--distance", "ten", "--hfov", "60"},
        {"live", "--movie", junk.string(), "--distance", "10", "--hfov", "180"},
        {"live", "--movie", junk.string(), "--distance", "10", "--hfov", "60", "--mode", "bicycle"},
        {"live", "--movie", junk.string(), "--distance", "10", "--hfov", "60", "--unit", "ft/s"},
        {"live", "--movie", junk.string(), "--distance", "10", "--hfov", "60", "--speed"},
        {"live", "--movie", junk.string(), "--distance", "10", "--hfov"},
        {"live", "--movie", junk.string(), "--distance", "10", "--hfov", "60"},
        {"live", "--movie", missing, "--distance", "10", "--hfov", "60"},
    };
    // The last two cases have complete arguments and fail on the movie itself. In all cases the
    // status is non-zero, no result line appears and the message carries the tool's prefix.
    for (const auto& args : cases) {
        std::string joined;
        for (const auto& a : args) joined += a + " ";
        SCOPED_TRACE(joined);
        const ToolRun r = replay(args);
        EXPECT_NE(r.status, 0);
        EXPECT_TRUE(r.lines.empty());
        EXPECT_NE(r.err.find("quorvex-replay: "), std::string::npos) << r.err;
    }
    // The screen would read more than 10 km as no distance and measure nothing.
    for (const char* distance : {"-3", "10000.5", "1e6"}) {
        const ToolRun r = replay({"live", "--movie", junk.string(), "--distance", distance, "--hfov", "60"});
        EXPECT_NE(r.err.find("--distance must be a number of metres above 0 and at most 10000"), std::string::npos)
            << r.err;
    }
}

}  // namespace
