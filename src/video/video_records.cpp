/*
 * Converts tracked frames, settings and mid points to and from stored key-value records, and
 * handles the names and places of saved movies. Readers take a missing or wrongly typed record as
 * defaults or as nothing, so callers needn't check first. Which value types a tracked frame is
 * written with depends on its writer, and the reader works the writer out again from those types.
 * File functions report failures through error codes, a log line or an empty result.
 */
#include "video/video_records.h"

#include <algorithm>
#include <cctype>
#include <cstdio>
#include <system_error>

#include "platform/core/log.h"
#include "platform/text/plain_number.h"

namespace video {

blobDict blobFoundEntry(double xm, double ym, double time, float size) {
    return {xm, ym, time, 0, size, size, blobDict::Writer::blobTracker};
}

blobDict blobMissingEntry(double time, int boxLeft, int boxTop) {
    return {-1, -1, time, 0, double(boxLeft), double(boxTop), blobDict::Writer::blobTracker};
}

blobDict trackerEntry(double xm, double ym, float conf, double time, double posX, double posY) {
    return {xm, ym, time, conf, posX, posY, blobDict::Writer::objectTracker};
}

store::Dictionary toDictionary(const blobDict& e) {
    // The writer is tested before found(), so an object tracker's entry is stored as texts
    // whatever its centre.
    if (e.writer == blobDict::Writer::objectTracker)
        return {{"xm", store::Value(text::writeNumber(e.xm))},     {"ym", store::Value(text::writeNumber(e.ym))},
                {"conf", store::Value(text::writeNumber(e.conf))}, {"time", store::Value(text::writeNumber(e.time))},
                {"posX", store::Value(text::writeNumber(e.posX))}, {"posY", store::Value(text::writeNumber(e.posY))}};
    if (!e.found())
        return {{"xm", store::Value(-1)},
                {"ym", store::Value(-1)},
                {"area", store::Value(0)},
                {"time", store::Value(e.time)},
                {"posX", store::Value(static_cast<int>(e.posX))},
                {"posY", store::Value(static_cast<int>(e.posY))}};
    // The casts matter: the record keeps each value's type, and the extents are stored as floats
    // while the centre and time stay doubles.
    return {{"xm", store::Value(e.xm)},     {"ym", store::Value(e.ym)},
            {"conf", store::Value(0)},      {"time", store::Value(e.time)},
            {"posX", store::Value(static_cast<float>(e.posX))}, {"posY", store::Value(static_cast<float>(e.posY))}};
}

blobDict blobDictFrom(const store::Dictionary& d) {
    auto read = [&](const char* key) {
        const auto it = d.find(key);
        return it == d.end() ? 0.0 : it->second.toDouble();
    };
    // The type of "xm" alone decides the writer: a text means the object tracker, while a number
    // or a missing key means the blob tracker. "area" isn't read, so a nothing-found entry comes
    // back with confidence 0.
    const auto xm = d.find("xm");
    const bool texts = xm != d.end() && xm->second.is<std::string>();
    const auto conf = d.find("conf");
    return {read("xm"),   read("ym"),   read("time"), conf == d.end() ? 0.0f : conf->second.toFloat(),
            read("posX"), read("posY"), texts ? blobDict::Writer::objectTracker : blobDict::Writer::blobTracker};
}

store::Dictionary setSpeedVDefault() {
    return {{"speedIndex", store::Value(0)}, {"trackingMode", store::Value(0)}, {"confidence", store::Value(0.4f)}};
}

SetSpeedV readSetSpeedV(const std::optional<store::Value>& stored) {
    SetSpeedV out;
    const store::Dictionary* d = stored ? stored->get<store::Dictionary>() : nullptr;
    if (!d) return out;
    // The range is checked on the 64-bit value before narrowing, so a huge number can't wrap into
    // a valid index. A stored speedIndex of 5 reads as 0, because 4 is the highest allowed.
    auto integer = [&](const char* key, int fallback, int high) {
        const auto it = d->find(key);
        if (it == d->end()) return fallback;
        const int64_t v = it->second.toInteger();
        return v >= 0 && v <= high ? static_cast<int>(v) : fallback;
    };
    out.speedIndex = integer("speedIndex", 0, 4);
    out.trackingMode = integer("trackingMode", 0, 2);
    // Confidence goes through the tracker's own reader, so the settings and the tracker agree on
    // the same value.
    out.confidence = trackerThreshold(stored);
    return out;
}

float trackerThreshold(const std::optional<store::Value>& stored) {
    const store::Dictionary* d = stored ? stored->get<store::Dictionary>() : nullptr;
    if (!d) return 0.4f;
    const auto it = d->find("confidence");
    if (it == d->end()) return 0.4f;
    // Only the two floating-point types count; an integer or a text falls through to 0.4. The
    // number itself isn't range-checked.
    if (const float* f = it->second.get<float>()) return *f;
    if (const double* v = it->second.get<double>()) return static_cast<float>(*v);  // a float read back from JSON
    return 0.4f;
}

// A distance of 10 with unit 1 and a view factor of 1.05 over 1920 pixels gives 10.5 / 1920 =
// 0.00547 m per pixel. The width must be above 0, since it is the divisor.
float distCorrFor(float distance, float unit, float currFov, int frameWidth) {
    return distance * unit * currFov / static_cast<float>(frameWidth);
}

store::Dictionary midPosFloats(float xm, float ym, float size) {
    return {{"xm", store::Value(xm)}, {"ym", store::Value(ym)}, {"size", store::Value(size)}};
}

store::Dictionary midPosTexts(double xm, double ym, double size) {
    return {{"xm", store::Value(text::writeNumber(xm))},
            {"ym", store::Value(text::writeNumber(ym))},
            {"size", store::Value(text::writeNumber(size))}};
}

store::Dictionary midPosIntegers(int xm, int ym) {
    return {{"xm", store::Value(xm)}, {"ym", store::Value(ym)}, {"size", store::Value(0)}};
}

std::optional<MidPos> readMidPos(const std::optional<store::Value>& stored) {
    const store::Dictionary* d = stored ? stored->get<store::Dictionary>() : nullptr;
    if (!d) return std::nullopt;
    // Numbers and texts both go through toFloat, so the three stored forms read alike, in single
    // precision.
    auto read = [&](const char* key) {
        const auto it = d->find(key);
        return it == d->end() ? 0.0 : static_cast<double>(it->second.toFloat());
    };
    return MidPos{read("xm"), read("ym"), read("size")};
}

// Removing a file that isn't there sets no error code, so a first run logs nothing.
void clearMidFrame(store::UserDefaults& defaults, const std::filesystem::path& tempDir) {
    defaults.remove(kMidPosKey);
    std::error_code ec;
    std::filesystem::remove(tempDir / kMidImageFile, ec);
    if (ec) qlog::line("midimg remove: " + ec.message());
}

// Cuts out the fixed parts of the name and reads the leading integer of what is left:
// "video07.mov" becomes "07" and gives 7, "video12b.mov" gives 12. A name without leading digits
// gives 0, which never raises the highest number.
int savedVideoNumber(const std::string& name) {
    std::string rest = name;
    // Each search starts again from the front, so a piece formed by joining the text around a cut
    // is removed too.
    for (const std::string cut : {"video", ".mov"})
        for (size_t at; (at = rest.find(cut)) != std::string::npos;) rest.erase(at, cut.size());
    size_t i = 0;
    while (i < rest.size() && std::isspace(static_cast<unsigned char>(rest[i]))) ++i;
    bool negative = false;
    if (i < rest.size() && (rest[i] == '+' || rest[i] == '-')) negative = rest[i++] == '-';
    long long n = 0;
    for (; i < rest.size() && std::isdigit(static_cast<unsigned char>(rest[i])) && n < 1000000000; ++i)
        n = n * 10 + (rest[i] - '0');
    return static_cast<int>(negative ? -n : n);
}

// Gaps aren't filled: names numbered 1 and 5 lead to "video06.mov". An empty list gives
// "video01.mov".
std::string nextSavedVideoName(const std::vector<std::string>& names) {
    int highest = 0;
    for (const std::string& name : names) highest = std::max(highest, savedVideoNumber(name));
    const long n = highest + 1L;
    char buffer[32];
    // The test is on the old highest number: 8 gives "video09.mov", 9 gives "video10.mov".
    std::snprintf(buffer, sizeof buffer, highest <= 8 ? "video0%ld.mov" : "video%ld.mov", n);
    return buffer;
}

std::optional<std::filesystem::path> nextSavedVideoPath(const std::filesystem::path& documents, std::string* error) {
    const std::filesystem::path folder = documents / kSavedVideoFolder;
    std::error_code ec;
    std::filesystem::create_directories(folder, ec);
    std::vector<std::string> names;
    // Listing is skipped when making the folder failed, so the error reported below is the first
    // one.
    if (!ec)
        for (const auto& item : std::filesystem::directory_iterator(folder, ec)) names.push_back(item.path().filename());
    if (ec) {
        if (error) *error = "cannot use the folder " + folder.string() + ": " + ec.message();
        return std::nullopt;
    }
    // Only a path is returned and no file is made, so a second call before the movie is written
    // gives the same name.
    return folder / nextSavedVideoName(names);
}

bool isSavedVideo(const std::filesystem::path& location, const std::filesystem::path& documents) {
    std::error_code ec;
    // Both paths are resolved first, so links and ".." don't spoil the comparison. The weak form
    // also accepts a path whose end doesn't exist yet. Only the direct parent counts, not a deeper
    // subfolder.
    const auto folder = std::filesystem::weakly_canonical(documents / kSavedVideoFolder, ec);
    if (ec) return false;
    const auto file = std::filesystem::weakly_canonical(location, ec);
    return !ec && file.parent_path() == folder;
}

}  // namespace video
