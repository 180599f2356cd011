/*
 * Picks an accelerometer folder in sysfs and turns its small text files into gravity samples in g.
 * The constructor reads the mount matrix once; read() then opens the channel files afresh for x, y
 * and z, multiplies by the matrix and applies the axis mapping. Failure travels up as an empty
 * optional: one unreadable raw channel means no sample, while missing scale, offset or matrix
 * files fall back to neutral values.
 */
#include "platform/services/iio_accelerometer.h"

#include <algorithm>
#include <cmath>
#include <fstream>
#include <sstream>
#include <vector>

#include "platform/core/log.h"
#include "platform/text/leading_number.h"
#include "platform/text/plain_number.h"

namespace services {

namespace {

namespace fs = std::filesystem;
constexpr double kStandardGravity = 9.80665;  // m/s^2 per g

std::optional<std::string> readText(const fs::path& file) {
    std::ifstream in(file);
    if (!in) return std::nullopt;
    std::string text;
    std::getline(in, text);
    return text;
}

// A file that cannot be opened, text without a leading number and an infinite or NaN value all
// give none, so callers need just one test.
std::optional<double> readNumber(const fs::path& file) {
    auto text = readText(file);
    if (!text) return std::nullopt;
    auto value = text::leadingNumber(*text);
    if (!value || !std::isfinite(*value)) return std::nullopt;
    return value;
}

// "a, b, c; d, e, f; g, h, i"
std::optional<std::array<std::array<double, 3>, 3>> parseMatrix(const std::string& text) {
    std::array<std::array<double, 3>, 3> m{};
    std::stringstream rows(text);
    std::string row;
    int r = 0;
    for (; std::getline(rows, row, ';'); ++r) {
        // Refuses a fourth row before m[r] would be written past its end; the c > 2 test below
        // does the same for a fourth cell.
        if (r > 2) return std::nullopt;
        std::stringstream cells(row);
        std::string cell;
        int c = 0;
        for (; std::getline(cells, cell, ','); ++c) {
            cell.erase(0, cell.find_first_not_of(" \t"));
            cell.erase(cell.find_last_not_of(" \t\n") + 1);
            auto v = text::readDouble(cell);
            if (c > 2 || !v) return std::nullopt;
            m[r][c] = *v;
        }
        if (c != 3) return std::nullopt;
    }
    if (r != 3) return std::nullopt;
    return m;
}

}  // namespace

std::optional<fs::path> IioAccelerometer::find(const fs::path& devices) {
    std::error_code ec;
    std::vector<fs::path> found;
    // With the error code passed in, a folder that cannot be opened gives an empty loop instead of
    // an exception.
    for (const auto& entry : fs::directory_iterator(devices, ec))
        if (fs::exists(entry.path() / "in_accel_x_raw", ec)) found.push_back(entry.path());
    if (found.empty()) return std::nullopt;
    // Directory order is unspecified, so sorting makes the choice repeatable. The order is that of
    // text: a name ending in 10 comes before one ending in 2.
    std::sort(found.begin(), found.end());
    return found.front();
}

IioAccelerometer::IioAccelerometer(fs::path device, std::array<settings::AxisMapping, 3> axes)
    : device_(std::move(device)), axes_(axes) {
    for (const char* name : {"in_accel_mount_matrix", "mount_matrix"}) {
        auto text = readText(device_ / name);
        if (!text) continue;
        if (auto m = parseMatrix(*text)) mount_ = *m;
        else qlog::line("motion: " + (device_ / name).string() + " is not a 3 x 3 matrix; none is applied");
        // The first file that can be read ends the search, even when its matrix was refused and
        // the identity stays.
        break;
    }
}

std::optional<double> IioAccelerometer::axisValue(char axis) const {
    const std::string channel = std::string("in_accel_") + axis;
    auto raw = readNumber(device_ / (channel + "_raw"));
    if (!raw) return std::nullopt;
    auto scale = readNumber(device_ / (channel + "_scale"));
    // A scale or offset of the axis itself wins over the one shared by the channels. Raw 1000,
    // offset 20 and scale 0.01 give 10.2 m/s^2.
    if (!scale) scale = readNumber(device_ / "in_accel_scale");
    auto offset = readNumber(device_ / (channel + "_offset"));
    if (!offset) offset = readNumber(device_ / "in_accel_offset");
    return (*raw + offset.value_or(0)) * scale.value_or(1);
}

std::optional<MotionSample> IioAccelerometer::read() {
    std::array<double, 3> sensor{};
    for (int i = 0; i < 3; ++i) {
        auto v = axisValue(char('x' + i));
        if (!v) return std::nullopt;
        sensor[i] = *v;
    }
    std::array<double, 3> machine{};
    for (int r = 0; r < 3; ++r)
        machine[r] = mount_[r][0] * sensor[0] + mount_[r][1] * sensor[1] + mount_[r][2] * sensor[2];
    std::array<float, 3> device{};
    // axes_[i] says which machine axis feeds device axis i. With {1, -1} for x, a machine y of
    // 4.903325 gives a device x of 0.5 g.
    for (int i = 0; i < 3; ++i)
        device[i] = static_cast<float>(-axes_[i].sign * machine[axes_[i].axis] / kStandardGravity);
    return MotionSample{device[0], device[1], device[2]};
}

}  // namespace services
