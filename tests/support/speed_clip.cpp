/*
 * Draws test movies frame by frame, with objects whose speed and place are known exactly. Both
 * clip writers build a still scene once and hand writeFrames a paint function; for each frame
 * written it copies the scene, paints what moves at that frame's time and appends the picture to
 * the movie. Grain, posts and sensor noise all come from one hash of coordinates and seed, so the
 * same clip settings give the same pictures before encoding. A failure in the movie writer ends
 * the clip with false and leaves the message to the caller's error string.
 */
#include "speed_clip.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <functional>
#include <sstream>

#include "platform/image/frame.h"
#include "platform/media/movie_writer.h"

namespace clips {

namespace {

constexpr int kFullWidth = image::Frame::kWidth;

// A fixed pattern of grain, different for each seed.
uint8_t noise(uint32_t x, uint32_t y, uint32_t seed) {
    // Unsigned arithmetic wraps, so large products are well defined and the same three numbers
    // give the same byte on every run. Callers divide x and y by a cell size first to get flat
    // cells instead of single-pixel grain.
    uint32_t h = x * 374761393u + y * 668265263u + seed * 2246822519u;
    h = (h ^ (h >> 13)) * 1274126177u;
    return uint8_t((h ^ (h >> 16)) & 255);
}

// An NV12 picture: full-size luma, interleaved chroma at half width and half height.
struct Planes {
    // Rows of both planes are as many bytes long as the picture is wide. The colour pair of pixel
    // (x, y) starts at row y / 2, byte x & ~1: pixel (5, 3) uses bytes 4 and 5 of chroma row 1.
    std::vector<uint8_t> luma, chroma;
};

// Writes round(seconds * rate) frames at i / rate, each the still scene with `paint` over it.
bool writeFrames(const std::string& path, const media::MovieWriter::Options& options, double seconds,
                 const Planes& scene, const std::function<void(double t, Planes&)>& paint, std::string* error,
                 const std::vector<bool>& dropped = {}) {
    auto writer = media::MovieWriter::create(path, options, error);
    if (!writer) return false;
    const int w = options.width, h = options.height;
    const int frames = int(std::lround(seconds * options.frameRate));
    for (int i = 0; i < frames; ++i) {
        // The pattern repeats through the clip: {false, false, true} leaves out frames 2, 5, 8 and
        // so on. The frames that remain keep their own times, so a drop shows as a gap and not as
        // a jump in the motion.
        if (!dropped.empty() && dropped[size_t(i) % dropped.size()]) continue;
        const double t = i / options.frameRate;
        // A fresh copy each time, because paint draws over it and its planes are then moved into
        // the frame; the scene itself must stay clean for the next one.
        Planes picture = scene;
        paint(t, picture);
        auto frame = image::Frame::nv12(w, h, std::move(picture.luma), w, std::move(picture.chroma), w, t);
        if (!writer->append(*frame, error)) return false;
    }
    return writer->finish(error);
}

// How much of pixel (x, y) the object covers, 0..1, with soft edges so that sub-pixel motion shows.
double coverage(const SpeedClip& clip, double cx, int x, int y) {
    // Distances are taken from the pixel's centre, hence the 0.5. For a disc of size 24 a pixel
    // 11.5 from the centre is fully covered, one at 12 is half covered and one at 12.5 is not
    // covered.
    const double dx = x + 0.5 - cx, dy = y + 0.5 - clip.y, half = clip.size / 2.0;
    if (clip.shape == Shape::disc) return std::clamp(half + 0.5 - std::hypot(dx, dy), 0.0, 1.0);
    return std::clamp(clip.halfLength() + 0.5 - std::abs(dx), 0.0, 1.0) * std::clamp(half + 0.5 - std::abs(dy), 0.0, 1.0);
}

}  // namespace

double pixelsPerSecond(const BlockClip& clip, double metresPerSecond) {
    // The view angle is the full angle in degrees, so pi / 360 both halves it and turns it into
    // radians. At 90 degrees and a distance of 10 the frame spans 20 metres, and 10 m/s crosses
    // half its width in a second.
    const double frameWidthMetres = 2 * clip.distance * std::tan(clip.viewAngle * M_PI / 360);
    return metresPerSecond * kFullWidth / frameWidthMetres;
}

bool writeBlockClip(const std::string& path, const BlockClip& clip, std::string* error) {
    media::MovieWriter::Options options;
    options.frameRate = clip.rate;
    options.codec = clip.mjpeg ? media::MovieWriter::Codec::mjpeg : media::MovieWriter::Codec::automatic;
    options.quality = 75;
    options.width = clip.width;
    options.height = clip.height;
    const int kW = clip.width, kH = clip.height;
    const double scale = double(kW) / kFullWidth;  // clip pixels per full-frame pixel
    // The block's top 60 full-frame pixels above the centre line, so every shape films the same path.
    const int kBlockWidth = int(120 * scale) & ~1, kBlockTop = (kH / 2 - int(60 * scale)) & ~1,
              kBlockHeight = int(200 * scale) & ~1;
    // The floor of 2 matters for small clips: at a scale below a quarter the product truncates to
    // 0, and the cell is a divisor below.
    const int cell = std::max(2, int(4 * scale));

    Planes scene{std::vector<uint8_t>(size_t(kW) * kH), std::vector<uint8_t>(size_t(kW) * kH / 2)};
    for (int y = 0; y < kH; ++y)
        for (int x = 0; x < kW; ++x) scene.luma[size_t(y) * kW + x] = uint8_t(70 + noise(x / cell, y / cell, 1) / 4);
    for (int y = 0; y < kH / 2; ++y)
        for (int x = 0; x < kW; x += 2) {
            // x counts luma pixels but y counts chroma rows, each two luma rows high. Dividing x
            // by twice the cell therefore keeps the colour cells square.
            scene.chroma[size_t(y) * kW + x] = uint8_t(118 + noise(x / (2 * cell), y / cell, 2) / 16);
            scene.chroma[size_t(y) * kW + x + 1] = uint8_t(122 + noise(x / (2 * cell), y / cell, 3) / 16);
        }

    const auto paint = [&](double t, Planes& picture) {
        for (const Crossing& c : clip.crossings) {
            // The result is in full-frame pixels, so it is scaled to the clip's width. The sign of
            // the speed is dropped here and only chooses the entry edge below.
            const double px = pixelsPerSecond(clip, std::fabs(c.speed)) * scale;
            const double travelled = (t - c.start) * px;
            // The block's left edge: from off the entry edge across to off the far edge.
            const double left = c.speed >= 0 ? -kBlockWidth + travelled : kW - travelled;
            // Before its start or after leaving, the block lies wholly off one side; the clipped
            // range is then empty and nothing is drawn. Only columns are clipped, so the picture
            // must be tall enough for the block: at scale 1 it ends 140 rows below the middle.
            const int x0 = std::max(0, int(std::lround(left))), x1 = std::min(kW, int(std::lround(left)) + kBlockWidth);
            for (int y = kBlockTop; y < kBlockTop + kBlockHeight; ++y)
                for (int x = x0; x < x1; ++x) {
                    // Counted from the block's left edge, so the checks travel with the block
                    // instead of standing still while it slides over them.
                    const int u = x - int(std::lround(left));
                    const int square = std::max(2, int(12 * scale));
                    picture.luma[size_t(y) * kW + x] = uint8_t(((u / square + y / square) % 2) ? 235 : 25);
                    uint8_t* uv = &picture.chroma[size_t(y / 2) * kW + (x & ~1)];
                    uv[0] = 80;
                    uv[1] = 190;
                }
        }
    };
    return writeFrames(path, options, clip.duration, scene, paint, error, clip.dropped);
}

namespace {

// A busy scene: strong colour noise over a grain of two sizes, narrow posts in strong colours and a
// dark upright band, each placed by the scene's seed.
Planes busyScene(const SpeedClip& clip) {
    const int kW = clip.width, kH = clip.height;
    const uint32_t seed = uint32_t(clip.sceneSeed);
    Planes scene{std::vector<uint8_t>(size_t(kW) * kH), std::vector<uint8_t>(size_t(kW) * kH / 2)};
    const int cell = 3 + noise(1, 0, seed) % 4;  // 3..6 pixels
    // The largest sum is 60 + 109 + 31 = 200, so the luma cannot wrap round in a byte.
    for (int y = 0; y < kH; ++y)
        for (int x = 0; x < kW; ++x)
            scene.luma[size_t(y) * kW + x] =
                uint8_t(60 + noise(x / cell, y / cell, seed) * 110 / 256 + noise(x, y, seed + 1) / 8);
    for (int y = 0; y < kH / 2; ++y)
        for (int x = 0; x + 1 < kW; x += 2) {
            scene.chroma[size_t(y) * kW + x] = uint8_t(64 + noise(x / (2 * cell), y / cell, seed + 7) / 2);
            scene.chroma[size_t(y) * kW + x + 1] = uint8_t(64 + noise(x / (2 * cell), y / cell, seed + 9) / 2);
        }
    const auto fill = [&](int x0, int x1, const std::function<uint8_t(int, int)>& luma, uint8_t u, uint8_t v) {
        // An even start lines the luma strip up with its colour pairs. Clamping x1 from x0 upwards
        // makes a strip that lies off the picture empty rather than reversed, so callers may pass
        // places beyond the edges.
        x0 = std::clamp(x0, 0, kW) & ~1;
        x1 = std::clamp(x1, x0, kW);
        for (int y = 0; y < kH; ++y)
            for (int x = x0; x < x1; ++x) scene.luma[size_t(y) * kW + x] = luma(x, y);
        for (int y = 0; y < kH / 2; ++y)
            for (int x = x0; x < x1 && x + 1 < kW; x += 2) {
                scene.chroma[size_t(y) * kW + x] = u;
                scene.chroma[size_t(y) * kW + x + 1] = v;
            }
    };
    // The dark band: 60 to 140 px wide, somewhere in the picture's middle half.
    const int bandWidth = 60 + noise(6, 0, seed) % 81;
    // A noise byte is at most 255, so in a picture 1280 wide the band starts between 320 and 575.
    // The floor of 1 keeps the modulo valid when the band is wider than half the picture.
    const int bandLeft = kW / 4 + int(noise(7, 0, seed) % uint32_t(std::max(1, kW / 2 - bandWidth)));
    // Drawn before the posts, so a post that falls on the band stays visible.
    fill(bandLeft, bandLeft + bandWidth, [&](int x, int y) { return uint8_t(22 + noise(x, y, seed + 3) / 32); }, 126,
         130);
    // Red, green, blue, yellow, magenta and cyan posts.
    static constexpr uint8_t kColours[6][3] = {{81, 90, 240}, {145, 54, 34}, {41, 240, 110},
                                               {210, 16, 146}, {106, 202, 222}, {170, 166, 16}};
    for (int i = 0; i < clip.posts; ++i) {
        const int postWidth = 6 + noise(i, 1, seed) % 15;
        // One post to each equal share of the width, its left edge moved by up to 30 pixels either
        // way: four posts at 1280 start near 160, 480, 800 and 1120.
        const int x0 = int((i + 0.5) * kW / clip.posts) + int(noise(i, 2, seed) % 61) - 30;
        const uint8_t* c = kColours[noise(i, 3, seed) % 6];
        fill(x0, x0 + postWidth, [&](int, int) { return c[0]; }, c[1], c[2]);
    }
    return scene;
}

// The still scene of a clip: the faint grain of seed 0, a textured scene with plain posts, or a busy one.
Planes speedClipScene(const SpeedClip& clip) {
    if (clip.busy) return busyScene(clip);
    const int kW = clip.width, kH = clip.height;
    Planes scene{std::vector<uint8_t>(size_t(kW) * kH), std::vector<uint8_t>(size_t(kW) * kH / 2, 128)};
    // This plain scene takes its pattern from the clip's own seed, not the scene seed, and its
    // chroma stays at the neutral 128. Posts are not drawn here.
    if (clip.sceneSeed == 0) {
        for (int y = 0; y < kH; ++y)
            for (int x = 0; x < kW; ++x) scene.luma[size_t(y) * kW + x] = uint8_t(80 + noise(x / 8, y / 8, clip.seed) / 8);
        return scene;
    }
    const uint32_t seed = uint32_t(clip.sceneSeed);
    const int cell = 2 + noise(1, 0, seed) % 11;           // 2..12 pixels
    const int contrast = 24 + noise(2, 0, seed) % 80;      // luma swing of the grain
    // Runs from 50 to 129. With the largest contrast, 103, the grain adds at most 102, so the
    // brightest pixel is 231 and still fits a byte.
    const int base = 50 + noise(3, 0, seed) % 80;
    const int cb = 112 + noise(4, 0, seed) % 32, cr = 112 + noise(5, 0, seed) % 32;
    for (int y = 0; y < kH; ++y)
        for (int x = 0; x < kW; ++x)
            scene.luma[size_t(y) * kW + x] = uint8_t(base + noise(x / cell, y / cell, seed) * contrast / 256);
    for (int y = 0; y < kH / 2; ++y)
        for (int x = 0; x + 1 < kW; x += 2) {
            scene.chroma[size_t(y) * kW + x] = uint8_t(cb + noise(x / (2 * cell), y / cell, seed + 7) / 32);
            scene.chroma[size_t(y) * kW + x + 1] = uint8_t(cr + noise(x / (2 * cell), y / cell, seed + 9) / 32);
        }
    for (int i = 0; i < clip.posts; ++i) {
        // Spread over the picture, each at a place and of a width and colour of its own.
        const int postWidth = 2 * (8 + noise(i, 1, seed) % 24);
        // Shifted by up to 20 pixels from the middle of its share, then clamped so that the whole
        // post lies inside, since the fills below do no clipping. Start and width are both even,
        // which keeps luma and colour edges together.
        const int x0 = std::clamp(int((i + 0.5) * kW / clip.posts) - postWidth / 2 + int(noise(i, 2, seed) % 41) - 20,
                                  0, kW - postWidth) & ~1;
        const uint8_t luma = uint8_t(120 + noise(i, 3, seed) % 110);
        const uint8_t u = uint8_t(110 + noise(i, 4, seed) % 36), v = uint8_t(110 + noise(i, 5, seed) % 36);
        for (int y = 0; y < kH; ++y) std::fill_n(&scene.luma[size_t(y) * kW + x0], postWidth, luma);
        for (int y = 0; y < kH / 2; ++y)
            for (int x = x0; x < x0 + postWidth; x += 2) {
                scene.chroma[size_t(y) * kW + x] = u;
                scene.chroma[size_t(y) * kW + x + 1] = v;
            }
    }
    return scene;
}

// The light's swing at time t over the whole picture, scene and object alike.
void applyFlicker(double amplitude, double t, Planes& picture) {
    if (amplitude == 0) return;
    // The swing is sampled at frame times. At 240 frames a second it moves on 5/12 of a turn per
    // frame and repeats every 12 frames; at 50 or 100 every frame meets it at zero and the gain
    // stays at 1.
    const double gain = 1 + amplitude * std::sin(2 * M_PI * 100 * t);
    uint8_t lit[256];
    // The gain is one number for the whole frame, so 256 roundings serve every pixel. Bright
    // values stop at 255 instead of wrapping to dark.
    for (int v = 0; v < 256; ++v) lit[v] = uint8_t(std::clamp(std::lround(v * gain), 0L, 255L));
    for (uint8_t& v : picture.luma) v = lit[v];
}

// A camera's sensor noise on frame `index`: about 4 levels of luma, another pattern every frame.
void addSensorNoise(const SpeedClip& clip, int index, Planes& picture) {
    // Each frame uses this seed and the next one up. A step of 1 between frames would make one
    // frame's second pattern the first pattern of the following frame; the wide step keeps them
    // apart.
    const uint32_t seed = uint32_t(index) * 7919u + clip.seed;
    for (int y = 0; y < clip.height; ++y)
        for (int x = 0; x < clip.width; ++x) {
            uint8_t& l = picture.luma[size_t(y) * clip.width + x];
            // Two bytes less 255 lie between -255 and 255 and centre on zero, so the noise does
            // not brighten the picture; after the division it is at most 19 either way, and small
            // values are the commonest.
            const int grain = (int(noise(x, y, seed)) + int(noise(x, y, seed + 1)) - 255) / 13;
            l = uint8_t(std::clamp(int(l) + grain, 0, 255));
        }
}

// The object's luma at (u, v) from its centre: bright with a dark cross, or (busy) dark with a light seam.
double objectLuma(const SpeedClip& clip, double u, double v) {
    if (clip.busy) {
        // One sine wave across the object's size, swinging 0.22 of it up and down. At size 80 that
        // is 17.6 pixels, with the light seam reaching 2 pixels to either side of the curve.
        const double seam = v - 0.22 * clip.size * std::sin(2 * M_PI * u / clip.size);
        return std::abs(seam) < std::max(1.0, clip.size / 40.0) ? 215 : 38;
    }
    const bool mark = std::abs(u) < clip.size / 10.0 || std::abs(v) < clip.size / 10.0;
    return mark ? 40 : 225;
}

}  // namespace

std::string clipFileName(const SpeedClip& clip) {
    std::ostringstream name;
    // A plain disc might be called r240-s2-v300-x100-y360-z40-disc-mjpeg-g1.mov; the parts below
    // appear only when a setting leaves its usual value. Floating-point values print with six
    // significant digits, so closer differences do not show in the name.
    name << "r" << clip.rate << "-s" << clip.seconds << "-v" << clip.speed << "-x" << clip.startX << "-y" << clip.y
         << "-z" << clip.size;
    if (clip.shape == Shape::box && clip.length > 0) name << "x" << clip.length;
    name << (clip.shape == Shape::disc ? "-disc" : "-box") << (clip.h264 ? "-h264" : "-mjpeg")
         << "-g" << clip.seed;
    if (clip.width != 1280 || clip.height != 720) name << "-" << clip.width << "x" << clip.height;
    if (clip.sceneSeed != 0) name << "-scene" << clip.sceneSeed << "p" << clip.posts;
    if (clip.flicker != 0) name << "-flicker" << clip.flicker;
    if (clip.busy) name << "-busy";
    if (clip.exposure != 0) name << "-e" << clip.exposure;
    if (clip.quality != 85) name << "-q" << clip.quality;
    name << ".mov";
    return name.str();
}

bool writeSpeedClip(const std::string& path, const SpeedClip& clip, std::string* error) {
    media::MovieWriter::Options options;
    options.frameRate = clip.rate;
    options.codec = clip.h264 ? media::MovieWriter::Codec::automatic : media::MovieWriter::Codec::mjpeg;
    options.quality = clip.quality;
    options.width = clip.width;
    options.height = clip.height;
    const int kW = options.width, kH = options.height;
    const Planes scene = speedClipScene(clip);

    // The shutter open over `exposure`: the object is where it is at a few instants spread over it.
    const int instants = clip.exposure > 0 ? int(std::ceil(std::abs(clip.speed) * clip.exposure)) + 1 : 1;
    // The 2 extra pixels leave room for the soft edge and for the fractions cut off when the
    // centre is turned into whole pixels.
    const int reach = clip.size / 2 + 2, reachX = int(clip.halfLength()) + 2;
    const auto paint = [&](double t, Planes& picture) {
        std::vector<double> at(size_t(instants), clip.xAt(t));
        // Spread from half the exposure before t to half after it. A speed of 1100 with an
        // exposure of 0.005 smears over 5.5 pixels and gets 7 instants, less than a pixel apart,
        // so the smear has no gaps. A single instant keeps the place at t and skips the division
        // by zero.
        for (int j = 0; instants > 1 && j < instants; ++j) at[size_t(j)] = clip.xAt(t + clip.exposure * (double(j) / (instants - 1) - 0.5));
        const auto [low, high] = std::minmax_element(at.begin(), at.end());
        // The extremes are searched for because an object moving left has its largest x first.
        const int x0 = std::max(0, int(*low) - reachX), x1 = std::min(kW, int(*high) + reachX + 1);
        const int y0 = std::max(0, int(clip.y) - reach), y1 = std::min(kH, int(clip.y) + reach + 1);
        for (int y = y0; y < y1; ++y)
            for (int x = x0; x < x1; ++x) {
                double covered = 0, object = 0;
                for (const double cx : at) {
                    const double a = coverage(clip, cx, x, y);
                    if (a <= 0) continue;
                    covered += a;
                    object += a * objectLuma(clip, x + 0.5 - cx, y + 0.5 - clip.y);
                }
                if (covered <= 0) continue;
                covered /= instants;
                object /= instants;
                uint8_t& l = picture.luma[size_t(y) * kW + x];
                // The object's sum already carries its coverage as weight, so only the scene is
                // scaled down. Half covered at one instant, scene 80 and object 225 give 40 +
                // 112.5, rounded to 153.
                l = uint8_t(std::lround(l * (1 - covered) + object));
                // Colour is switched, not blended: where a fast object covers a pixel for less
                // than half the exposure, its luma smears but that pixel leaves the scene's colour
                // alone.
                if (covered > 0.5) {
                    uint8_t* uv = &picture.chroma[size_t(y / 2) * kW + (x & ~1)];
                    uv[0] = clip.busy ? 124 : 70;
                    uv[1] = clip.busy ? 134 : 190;
                }
            }
        // After the object, so that the light falls on it as on the scene, and before the sensor
        // noise, which the light must not scale.
        applyFlicker(clip.flicker, t, picture);
        // The time was made as index / rate; rounding the product gets the exact frame index back
        // despite floating-point error.
        if (clip.busy) addSensorNoise(clip, int(std::lround(t * clip.rate)), picture);
    };
    return writeFrames(path, options, clip.seconds, scene, paint, error);
}

}  // namespace clips
