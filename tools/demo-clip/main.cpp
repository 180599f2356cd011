// Renders the built-in demo clip: a ball rolling from left to right across a still, textured
// scene at a known speed, as a camera 20 m from its path with a 60 degree horizontal view angle
// would see it. Writes <dir>/demo.mov and <dir>/demo.json with the true speed and the geometry.
//
//   demo_clip <output folder>
#include <cmath>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>

#include <nlohmann/json.hpp>

#include "platform/image/convert.h"
#include "platform/media/movie_writer.h"

namespace {

constexpr int kWidth = 1280, kHeight = 720;
constexpr double kFrameRate = 30;
constexpr int kFrames = 120;                 // 4 s
constexpr double kSpeed = 8.0;               // metres per second
constexpr double kDistance = 20.0;           // metres from the camera to the ball's path
constexpr double kViewAngle = 60.0;          // horizontal, degrees
constexpr double kEnterTime = 0.4;           // the ball's front edge reaches the left edge
constexpr int kRadius = 45;                  // pixels
constexpr int kBallY = 430;                  // centre row, inside the band the detectors watch
constexpr int kHorizon = 300;
const double kPi = std::acos(-1.0);

double pixelsPerMetre() { return kWidth / (2 * kDistance * std::tan(kViewAngle * kPi / 360)); }

// A fixed pseudo-random value per position, so the texture is the same in every frame and build.
uint32_t hash(uint32_t x, uint32_t y) {
    uint32_t h = x * 374761393u + y * 668265263u;
    h = (h ^ (h >> 13)) * 1274126177u;
    return h ^ (h >> 16);
}

uint8_t clamp8(double v) { return uint8_t(std::lround(std::fmin(255, std::fmax(0, v)))); }

void setPixel(image::BgraImage& img, int x, int y, double r, double g, double b) {
    uint8_t* p = img.row(y) + 4 * x;
    p[0] = clamp8(b), p[1] = clamp8(g), p[2] = clamp8(r), p[3] = 255;
}

image::BgraImage renderScene() {
    image::BgraImage img = *image::BgraImage::make(kWidth, kHeight);
    for (int y = 0; y < kHeight; ++y) {
        for (int x = 0; x < kWidth; ++x) {
            const double noise = (hash(uint32_t(x), uint32_t(y)) & 255) / 255.0 - 0.5;
            const double coarse = (hash(uint32_t(x / 16), uint32_t(y / 16)) & 255) / 255.0 - 0.5;
            if (y < kHorizon - 60) {  // sky
                const double t = double(y) / kHorizon;
                setPixel(img, x, y, 120 + 60 * t, 170 + 40 * t, 235 + noise * 4);
            } else if (y < kHorizon) {  // a hedge along the far side
                const double top = kHorizon - 60 + 25 * std::sin(x / 37.0) + 10 * std::sin(x / 11.0);
                if (y < top) setPixel(img, x, y, 150 + 30 * double(y) / kHorizon, 195, 240);
                else setPixel(img, x, y, 40 + 30 * coarse + 20 * noise, 90 + 40 * coarse + 25 * noise, 35 + 15 * noise);
            } else if (y < 380 || y > 520) {  // grass verges
                setPixel(img, x, y, 70 + 25 * coarse + 30 * noise, 125 + 30 * coarse + 30 * noise, 55 + 20 * noise);
            } else {  // the path, with a dashed line and stones
                const bool dash = std::abs(y - 450) < 3 && (x / 60) % 2 == 0;
                const double grey = dash ? 235 : 120 + 20 * coarse + 28 * noise;
                setPixel(img, x, y, grey, grey - 4, grey - 10);
            }
        }
    }
    return img;
}

// Draws the ball (shaded, with its shadow on the ground) centred at x into a crop of the scene.
void drawBall(image::BgraImage& crop, int cropX, int cropY, double cx) {
    for (int y = 0; y < crop.height; ++y) {
        for (int x = 0; x < crop.width; ++x) {
            const double px = cropX + x + 0.5, py = cropY + y + 0.5;
            uint8_t* p = crop.row(y) + 4 * x;
            const double sx = (px - cx) / (kRadius * 1.1), sy = (py - (kBallY + kRadius + 4)) / 8.0;
            if (sx * sx + sy * sy < 1) {
                for (int k = 0; k < 3; ++k) p[k] = uint8_t(p[k] * 0.55);
            }
            const double dx = (px - cx) / kRadius, dy = (py - kBallY) / kRadius;
            const double d2 = dx * dx + dy * dy;
            if (d2 >= 1) continue;
            const double dz = std::sqrt(1 - d2);
            const double light = 0.35 + 0.65 * std::fmax(0, (-0.5 * dx - 0.6 * dy + 0.62 * dz));
            const bool stripe = std::fmod(std::fabs(dy * 3 + 10), 1.0) < 0.18;  // a band for texture
            setPixel(crop, x, y, (stripe ? 250 : 230) * light, (stripe ? 230 : 80) * light, (stripe ? 90 : 30) * light);
        }
    }
}

}  // namespace

int main(int argc, char** argv) {
    if (argc != 2) {
        std::fprintf(stderr, "usage: demo_clip <output folder>\n");
        return 2;
    }
    const std::filesystem::path dir = argv[1];
    std::error_code ec;
    std::filesystem::create_directories(dir, ec);

    const image::BgraImage scene = renderScene();
    const image::FramePtr background = image::toNv12(scene, image::YuvRange::full);
    if (!background) return 1;

    media::MovieWriter::Options options;
    options.frameRate = kFrameRate;
    options.quality = 85;
    std::string error;
    auto writer = media::MovieWriter::create((dir / "demo.mov").string(), options, &error);
    if (!writer) {
        std::fprintf(stderr, "demo_clip: %s\n", error.c_str());
        return 1;
    }
    const double pixelSpeed = kSpeed * pixelsPerMetre();
    const double startX = -kRadius - kEnterTime * pixelSpeed;
    const int boxTop = (kBallY - kRadius - 2) & ~1;
    const int boxBottom = std::min(kHeight, (kBallY + kRadius + 14 + 1) & ~1);

    for (int i = 0; i < kFrames; ++i) {
        const double t = i / kFrameRate;
        const double cx = startX + pixelSpeed * t;
        std::vector<uint8_t> luma(background->luma(), background->luma() + background->lumaBytes());
        std::vector<uint8_t> chroma(background->chroma(), background->chroma() + background->chromaBytes());
        // Only the ball's box changes: render that crop and convert it into the frame.
        const int left = std::max(0, int(std::floor(cx - kRadius * 1.2)) & ~1);
        const int right = std::min(kWidth, (int(std::ceil(cx + kRadius * 1.2)) + 2) & ~1);
        if (right - left >= 2) {
            image::BgraImage crop = *image::BgraImage::make(right - left, boxBottom - boxTop);
            for (int y = 0; y < crop.height; ++y)
                std::copy_n(scene.row(boxTop + y) + 4 * left, 4 * crop.width, crop.row(y));
            drawBall(crop, left, boxTop, cx);
            const image::FramePtr patch = image::toNv12(crop, image::YuvRange::full);
            for (int y = 0; y < crop.height; ++y)
                std::copy_n(patch->luma() + size_t(patch->lumaRowBytes()) * y, crop.width,
                            luma.data() + size_t(kWidth) * (boxTop + y) + left);
            for (int y = 0; y < crop.height / 2; ++y)
                std::copy_n(patch->chroma() + size_t(patch->chromaRowBytes()) * y, crop.width,
                            chroma.data() + size_t(kWidth) * (boxTop / 2 + y) + left);
        }
        auto frame = image::Frame::nv12(kWidth, kHeight, std::move(luma), kWidth, std::move(chroma), kWidth, t);
        if (!writer->append(*frame, &error)) {
            std::fprintf(stderr, "demo_clip: %s\n", error.c_str());
            return 1;
        }
    }
    if (!writer->finish(&error)) {
        std::fprintf(stderr, "demo_clip: %s\n", error.c_str());
        return 1;
    }

    const nlohmann::json facts = {
        {"speed_mps", kSpeed},
        {"distance_m", kDistance},
        {"horizontal_view_angle_deg", kViewAngle},
        {"direction", "left_to_right"},
        {"frame_rate", kFrameRate},
        {"frames", kFrames},
        {"width", kWidth},
        {"height", kHeight},
        {"ball_diameter_m", 2 * kRadius / pixelsPerMetre()},
        {"ball_centre_y_px", kBallY},
        {"enter_time_s", kEnterTime},
        {"pixels_per_second", pixelSpeed},
    };
    const std::filesystem::path json = dir / "demo.json", partial = dir / "demo.json.partial";
    {
        std::ofstream out(partial);
        out << facts.dump(2) << "\n";
        if (!out) return 1;
    }
    std::filesystem::rename(partial, json, ec);
    return ec ? 1 : 0;
}
