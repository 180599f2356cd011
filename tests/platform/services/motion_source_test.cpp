// The tilt sources: an IIO accelerometer read from a fake sysfs tree (scale, offset, mount
// matrix, axis mapping), the simulated tilt, and samples arriving on the main queue.
#include <cmath>
#include <filesystem>
#include <fstream>
#include <gtest/gtest.h>
#include <vector>

#include "platform/dispatch/main_queue.h"
#include "platform/dispatch/manual_main_queue.h"
#include "platform/services/iio_accelerometer.h"
#include "platform/services/simulated_motion.h"
#include "support/test_env.h"

namespace services {
namespace {

namespace fs = std::filesystem;
using settings::AxisMapping;

// The mapping that changes nothing: each device axis takes the sensor axis of the same index with
// sign +1.
constexpr std::array<AxisMapping, 3> kSame{{{0, 1}, {1, 1}, {2, 1}}};

// The temporary stream closes at the end of the statement, so the text is on disk when this
// returns. An existing file is replaced, which lets a test change a reading between two reads.
void write(const fs::path& file, const std::string& text) { std::ofstream(file) << text << "\n"; }

// A device directory with raw counts per axis and the given extra files.
fs::path fakeDevice(const fs::path& devices, const std::string& name, std::array<int, 3> raw,
                    const std::vector<std::pair<std::string, std::string>>& files) {
    const fs::path dir = devices / name;
    fs::create_directories(dir);
    write(dir / "name", "accel_3d");
    // Makes in_accel_x_raw, in_accel_y_raw and in_accel_z_raw, the channel names of the kernel's
    // IIO interface.
    for (int i = 0; i < 3; ++i) write(dir / (std::string("in_accel_") + char('x' + i) + "_raw"), std::to_string(raw[i]));
    // Written last, so an extra file with the name of one above replaces it.
    for (const auto& [file, text] : files) write(dir / file, text);
    return dir;
}

TEST(IioAccelerometer, FindsTheFirstDeviceWithAccelerometerChannels) {
    const fs::path devices = testenv::freshDir("iio-find");
    EXPECT_FALSE(IioAccelerometer::find(devices));
    // A directory that does not exist is the same as one without devices: no result and no
    // exception.
    EXPECT_FALSE(IioAccelerometer::find(devices / "missing"));
    fs::create_directories(devices / "iio:device0");
    // Has the lowest number but only a light sensor's channel, so it must be passed over.
    write(devices / "iio:device0" / "in_illuminance_raw", "12");
    // Device 3 is made before device 2, and a directory is listed in no fixed order; the expected
    // result shows that the choice goes by name.
    fakeDevice(devices, "iio:device3", {0, 0, 0}, {});
    fakeDevice(devices, "iio:device2", {0, 0, 0}, {});
    EXPECT_EQ(IioAccelerometer::find(devices), devices / "iio:device2");
}

TEST(IioAccelerometer, ReadsGravityInTheDevicesAxes) {
    struct Case {
        const char* name;
        std::array<int, 3> raw;
        std::vector<std::pair<std::string, std::string>> files;
        std::array<AxisMapping, 3> axes;
        // The quarter turn takes sensor (1, 0, 0) to (0, 1, 0), and negated that is (0, -1, 0). In
        // the mapping case the negated reading is (-1, 0, 0); device y takes sensor x with sign -1
        // and so becomes +1.
        MotionSample expected;  // in g
    };
    // Flat on a table, screen up, the sensor reads +1 g on its z: the device's gravity is (0, 0, -1).
    const std::vector<Case> cases = {
        {"shared scale", {0, 0, 1000}, {{"in_accel_scale", "0.00980665"}}, kSame, {0, 0, -1}},
        {"per-axis scale and offset", {10, -5, 490},
         {{"in_accel_x_scale", "0.0980665"}, {"in_accel_y_scale", "0.0980665"}, {"in_accel_z_scale", "0.0196133"},
          {"in_accel_offset", "10"}},
         kSame, {-0.2f, -0.05f, -1}},
        {"mount matrix turns the sensor a quarter", {1000, 0, 0},
         {{"in_accel_scale", "0.00980665"}, {"in_accel_mount_matrix", "0, -1, 0; 1, 0, 0; 0, 0, 1"}}, kSame, {0, -1, 0}},
        {"axis mapping swaps and flips", {1000, 0, 0},
         {{"in_accel_scale", "0.00980665"}}, {{{1, 1}, {0, -1}, {2, 1}}}, {0, 1, 0}},
        {"a malformed matrix is not applied", {0, 1000, 0},
         {{"in_accel_scale", "0.00980665"}, {"mount_matrix", "1, 0; 0, 1"}}, kSame, {0, -1, 0}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The cases rely on a directory without the files of the case before: a matrix left over
        // would turn the next reading.
        const fs::path device = fakeDevice(testenv::freshDir("iio-read"), "iio:device0", c.raw, c.files);
        IioAccelerometer accel(device, c.axes);
        const auto sample = accel.read();
        ASSERT_TRUE(sample);
        EXPECT_NEAR(sample->x, c.expected.x, 1e-5);
        EXPECT_NEAR(sample->y, c.expected.y, 1e-5);
        EXPECT_NEAR(sample->z, c.expected.z, 1e-5);
        EXPECT_EQ(accel.kind(), MotionKind::acceleration);
    }
}

TEST(IioAccelerometer, AnAxisThatCannotBeReadGivesNoSample) {
    const fs::path device = fakeDevice(testenv::freshDir("iio-gone"), "iio:device0", {0, 0, 0}, {});
    IioAccelerometer accel(device, kSame);
    // There is no scale file here, and a sample still comes, so a missing scale alone is no
    // failure.
    ASSERT_TRUE(accel.read());
    // The same object must notice both changes, text that is no number and then a missing file, so
    // the raw values are read anew on each call. One bad axis spoils the whole sample.
    write(device / "in_accel_y_raw", "busy");
    EXPECT_FALSE(accel.read());
    fs::remove(device / "in_accel_y_raw");
    EXPECT_FALSE(accel.read());
}

TEST(SimulatedMotion, PlaysTheScriptThenHoldsTheLastTilt) {
    // Each tilt is played for two reads. A tilt of t degrees gives gravity (-cos t, 0, -sin t), so
    // 0 is (-1, 0, 0), 90 is (0, 0, -1) and 45 is about (-0.707, 0, -0.707).
    SimulatedMotion motion({0, 90, 45}, 2);
    std::vector<MotionSample> got;
    // Eight reads against a script of six: the last two go past its end and must repeat 45
    // degrees.
    for (int i = 0; i < 8; ++i) got.push_back(*motion.read());
    const float r = std::sqrt(0.5f);
    const std::vector<MotionSample> expected = {{-1, 0, 0}, {-1, 0, 0}, {0, 0, -1}, {0, 0, -1},
                                                {-r, 0, -r}, {-r, 0, -r}, {-r, 0, -r}, {-r, 0, -r}};
    for (size_t i = 0; i < got.size(); ++i) {
        EXPECT_NEAR(got[i].x, expected[i].x, 1e-6) << i;
        EXPECT_NEAR(got[i].z, expected[i].z, 1e-6) << i;
    }
    EXPECT_EQ(motion.kind(), MotionKind::gravity);
}

TEST(MotionSource, SamplesComeOnTheMainQueueUntilStopped) {
    dispatch::ManualMainQueue queue;
    // Set before the source starts, so its timer runs on the test's clock and no real time passes.
    dispatch::setMainQueue(&queue);
    {
        SimulatedMotion motion({10, 20}, 1);
        std::vector<float> zs;
        motion.start(0.05, [&](const MotionSample& s) { zs.push_back(s.z); });
        // One millisecond short of the first interval.
        queue.advance(0.049);
        EXPECT_TRUE(zs.empty());
        // Brings the clock to 0.15 s, which makes samples due at 0.05, 0.10 and 0.15.
        queue.advance(0.101);
        ASSERT_EQ(zs.size(), 3u);
        // The second sample is the second tilt: -sin 20° is about -0.342.
        EXPECT_NEAR(zs[1], -std::sin(20 * M_PI / 180), 1e-6);
        motion.stop();
        queue.advance(1);
        EXPECT_EQ(zs.size(), 3u);
        // The callback refers to a vector that ends with this block, so a tick after it would
        // write to a dead object.
        motion.start(0.05, [&](const MotionSample& s) { zs.push_back(s.z); });
    }  // destroyed while running: nothing runs afterwards
    queue.advance(1);
    // The queue is a local variable; the global pointer must let go of it before it is destroyed.
    dispatch::setMainQueue(nullptr);
}

}  // namespace
}  // namespace services
