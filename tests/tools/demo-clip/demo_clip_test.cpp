/*
 * Decodes the built demo movie and measures the ball's horizontal speed from its pixels. Each
 * usable frame gives one centre, the mean column of the pixels matching the ball's colour. A
 * straight line fitted through centres against frame times gives pixels per second, which the
 * distance and view angle from the JSON facts scale to metres per second.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <fstream>

#include <nlohmann/json.hpp>

#include "platform/media/movie_probe.h"
#include "platform/media/movie_reader.h"

namespace {

const std::string kDir = DEMO_DIR;

// The clip must show the speed its facts file states: the ball's track across the frames, read
// from the pictures and their times, turned into metres with the stated geometry.
TEST(DemoClip, BallMovesAtTheStatedSpeed) {
    std::ifstream in(kDir + "/demo.json");
    ASSERT_TRUE(in) << "the build makes " << kDir << "/demo.json";
    const auto facts = nlohmann::json::parse(in);
    const double speed = facts.at("speed_mps"), distance = facts.at("distance_m");
    const double angle = facts.at("horizontal_view_angle_deg");

    auto probe = media::MovieProbe::read(kDir + "/demo.mov");
    ASSERT_TRUE(probe);
    EXPECT_EQ(probe->width, 1280);
    EXPECT_EQ(probe->height, 720);
    EXPECT_NEAR(probe->frameRate, 30, 1e-6);
    EXPECT_NEAR(probe->duration, 4.0, 1e-6);

    auto reader = media::MovieReader::open(kDir + "/demo.mov", {});
    ASSERT_TRUE(reader);
    std::vector<double> times, xs;
    int frames = 0;
    while (auto img = reader->nextImage()) {
        ++frames;
        double sum = 0, count = 0;
        int minX = 1280, maxX = -1;
        for (int y = 380; y < 480; ++y)
            for (int x = 0; x < img->width; ++x) {
                const uint8_t* p = img->row(y) + 4 * x;
                if (p[2] > 150 && p[1] < 120 && p[0] < 90) {  // the ball's orange-red
                    sum += x;
                    ++count;
                    minX = std::min(minX, x);
                    maxX = std::max(maxX, x);
                }
            }
        // A ball cut off by the picture's edge would have its mean column pulled inwards and bend
        // the track.
        if (count > 0 && minX > 5 && maxX < 1274) {  // wholly in the picture
            times.push_back(img->time);
            xs.push_back(sum / count);
        }
    }
    // 30 frames a second over 4 seconds.
    EXPECT_EQ(frames, 120);
    ASSERT_GT(times.size(), 60u);

    // Least-squares slope: the covariance of time and position over the variance of time, both
    // taken about their means.
    double mt = 0, mx = 0;
    for (size_t i = 0; i < times.size(); ++i) mt += times[i], mx += xs[i];
    mt /= double(times.size());
    mx /= double(times.size());
    double stx = 0, stt = 0;
    for (size_t i = 0; i < times.size(); ++i) {
        stx += (times[i] - mt) * (xs[i] - mx);
        stt += (times[i] - mt) * (times[i] - mt);
    }
    const double pixelsPerSecond = stx / stt;
    // Angle times pi / 360 is half the view angle in radians. At 20 m and 60 degrees the picture
    // would span 2 * 20 * tan(30°) = 23.09 m, about 0.018 m per pixel.
    const double metresPerPixel = 2 * distance * std::tan(angle * std::acos(-1.0) / 360) / 1280;
    EXPECT_NEAR(pixelsPerSecond * metresPerPixel, speed, speed * 0.01);
}

}  // namespace
