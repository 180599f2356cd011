/*
 * Gathers the platform settings from built-in defaults, a JSON file and environment variables, in
 * that order, so a later source overrides an earlier one. A table of entries ties each name to a
 * Values field with one reader for JSON and one for text; a refused value leaves the field as it
 * was, and the reason is logged and kept. Accessors turn the stored texts into typed values,
 * parsing again what the checks let through. platform() shares one constant object under a mutex,
 * and reloadPlatform() swaps in a new one while holders of the earlier one keep it.
 */
#include "platform/settings/platform_settings.h"

#include <algorithm>
#include <arpa/inet.h>
#include <cctype>
#include <charconv>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <functional>
#include <mutex>
#include <sstream>
#include <vector>

#include <nlohmann/json.hpp>

#include "platform/core/log.h"
#include "platform/core/xdg_dirs.h"

namespace settings {
namespace {

using nlohmann::json;
using Values = PlatformSettings::Values;

// Checks (and may tidy) a text entry; returns what is wrong with it, or empty.
using TextCheck = std::function<std::string(std::string&)>;

std::string anyText(std::string&) { return {}; }

// Tests the prefix alone; whether the device exists is not looked at here.
std::string devicePath(std::string& s) {
    if (s.empty() || s.rfind("/dev/", 0) == 0) return {};
    return "must be a device path under /dev/ or empty";
}

bool isLoopbackHost(const std::string& host) {
    in_addr v4{};
    if (::inet_pton(AF_INET, host.c_str(), &v4) == 1) return (ntohl(v4.s_addr) >> 24) == 127;
    // The brackets are part of the comparison because webAddress() keeps them when it cuts out the
    // host.
    return host == "localhost" || host == "[::1]";
}

// "http(s)://host[:port][/path]" without query or fragment; a trailing "/" is dropped.
// Plain http only to this machine when `secure` (the address will carry a key).
TextCheck webAddress(bool secure) {
    return [secure](std::string& s) -> std::string {
        if (s.empty()) return {};
        while (!s.empty() && s.back() == '/') s.pop_back();
        const bool https = s.rfind("https://", 0) == 0;
        const bool http = s.rfind("http://", 0) == 0;
        if (!https && !http) return "must be an address starting with https:// (or empty)";
        const std::string rest = s.substr(https ? 8 : 7);
        const std::string authority = rest.substr(0, rest.find('/'));
        if (authority.find('@') != std::string::npos) return "must not hold a user name";
        // Cuts off the port. A bracketed IPv6 host ends at its "]", since its own colons are no
        // port separator: "[::1]:5000" gives "[::1]", and "localhost:8080" gives "localhost".
        const std::string host =
            authority.substr(0, authority.rfind(']') != std::string::npos ? authority.rfind(']') + 1 : authority.find(':'));
        if (host.empty()) return "must name a host";
        for (char c : s)
            if (static_cast<unsigned char>(c) <= ' ' || c == '?' || c == '#' || c == 0x7f)
                return "must be a plain address without spaces, query or fragment";
        if (secure && http && !isLoopbackHost(host))
            return "must use https:// (plain http:// only to this machine)";
        return {};
    };
}

// Asks for text on both sides of the first "@". The characters "?" and "&" are refused because
// they separate fields in a mailto address.
std::string mailAddress(std::string& s) {
    if (s.empty()) return {};
    const auto at = s.find('@');
    if (at == 0 || at == std::string::npos || at + 1 == s.size()) return "must be a mail address";
    for (char c : s)
        if (static_cast<unsigned char>(c) <= ' ' || c == 0x7f || c == '?' || c == '&') return "must be a mail address";
    return {};
}

// An empty text is an error here, unlike in most of the other checks.
std::string identifier(std::string& s) {
    if (s.empty() || s.size() > 64) return "must be 1 to 64 characters";
    for (char c : s)
        if (static_cast<unsigned char>(c) <= ' ' || c == 0x7f) return "must not contain spaces or control characters";
    return {};
}

// inet_pton takes just the full dotted form, so "192.168.1" is refused.
std::string ipv4OrEmpty(std::string& s) {
    in_addr v4{};
    if (s.empty() || ::inet_pton(AF_INET, s.c_str(), &v4) == 1) return {};
    return "must be an IPv4 address such as 192.168.1.255, or empty";
}

// An empty text passes, as the loop finds nothing to refuse.
std::string storeIdentifier(std::string& s) {
    for (char c : s)
        if (!std::isalnum(static_cast<unsigned char>(c)) && c != '.' && c != '-' && c != '_')
            return "must be letters, digits, '.', '-' or '_'";
    return {};
}

std::string trimmed(std::string_view s) {
    const auto b = s.find_first_not_of(" \t\r\n");
    // Text of nothing but blanks has no first character to cut from, so it becomes empty here.
    if (b == std::string_view::npos) return {};
    const auto e = s.find_last_not_of(" \t\r\n");
    return std::string(s.substr(b, e - b + 1));
}

std::optional<double> wholeNumber(std::string_view text) {
    const std::string s = trimmed(text);
    double d = 0;
    const auto [end, ec] = std::from_chars(s.data(), s.data() + s.size(), d);
    // The number must fill the trimmed text, so "5 deg" is refused. from_chars also reads "inf"
    // and "nan", which the last test turns away. It ignores the locale: the decimal sign is a
    // point everywhere.
    if (ec != std::errc() || end != s.data() + s.size() || !std::isfinite(d)) return std::nullopt;
    return d;
}

// Three outcomes: true, false, or none for a word it does not know, which the caller reports.
std::optional<bool> truthText(std::string_view text) {
    std::string s = trimmed(text);
    std::transform(s.begin(), s.end(), s.begin(), [](unsigned char c) { return std::tolower(c); });
    if (s == "1" || s == "true" || s == "yes" || s == "on") return true;
    if (s == "0" || s == "false" || s == "no" || s == "off") return false;
    return std::nullopt;
}

// The names must stay in step with PlatformSettings::motionSource(), which compares the stored
// text with them.
std::string motionSourceName(std::string& s) {
    if (s == "auto" || s == "iio" || s == "simulated") return {};
    return "must be \"auto\", \"iio\" or \"simulated\"";
}

std::vector<std::string> commaParts(const std::string& s) {
    std::vector<std::string> parts;
    std::stringstream in(s);
    // An empty part in the middle is kept, so "5,,10" gives three parts and the callers refuse it.
    // A comma at the very end adds none: "5,10," gives two.
    for (std::string part; std::getline(in, part, ',');) parts.push_back(trimmed(part));
    return parts;
}

// Each position is a device axis, each letter the machine axis that feeds it. "-y,x,z" gives {1,
// -1}, {0, 1}, {2, 1}.
std::optional<std::array<AxisMapping, 3>> axisMappings(const std::string& s) {
    const auto parts = commaParts(s);
    if (parts.size() != 3) return std::nullopt;
    std::array<AxisMapping, 3> out{};
    bool used[3] = {false, false, false};
    for (size_t i = 0; i < 3; ++i) {
        std::string p = parts[i];
        int sign = 1;
        // Takes off one sign at most; "--x" is still two characters long afterwards and fails the
        // length test.
        if (!p.empty() && (p[0] == '-' || p[0] == '+')) sign = p[0] == '-' ? -1 : 1, p.erase(0, 1);
        // The letter is checked to lie within x to z before it serves as an index into used, which
        // catches a letter named twice.
        if (p.size() != 1 || p[0] < 'x' || p[0] > 'z' || used[p[0] - 'x']) return std::nullopt;
        used[p[0] - 'x'] = true;
        out[i] = {p[0] - 'x', sign};
    }
    return out;
}

// Runs the parser that motionAxes() uses later, so an accepted text is sure to parse again there.
std::string axesText(std::string& s) {
    return axisMappings(s) ? std::string() : "must name x, y and z once each, with an optional sign: \"-y,x,z\"";
}

std::optional<std::vector<double>> tiltAngles(const std::string& s) {
    std::vector<double> out;
    for (const std::string& part : commaParts(s)) {
        const auto d = wholeNumber(part);
        // One bad angle refuses the whole list instead of shortening it. The limits themselves,
        // -90 and 90, are allowed.
        if (!d || *d < -90 || *d > 90) return std::nullopt;
        out.push_back(*d);
    }
    if (out.empty()) return std::nullopt;
    return out;
}

std::string tiltText(std::string& s) {
    return tiltAngles(s) ? std::string() : "must be degrees from -90 to 90, or a list of them: \"5,10,30\"";
}

// A tile address: http(s), the three tile numbers, no spaces. Tiles carry nothing secret, so a
// query (a server's access token) is allowed, and never logged.
std::string tileAddress(std::string& s) {
    if (s.empty()) return {};
    if (s.rfind("https://", 0) != 0 && s.rfind("http://", 0) != 0)
        return "must be an address starting with https:// or http:// (or empty)";
    // Tests just that the three fields occur, so their order is free: {z}/{y}/{x} passes as well.
    for (const char* field : {"{z}", "{x}", "{y}"})
        if (s.find(field) == std::string::npos) return "must hold {z}, {x} and {y}";
    for (char c : s)
        if (static_cast<unsigned char>(c) <= ' ' || c == 0x7f) return "must not contain spaces or control characters";
    return {};
}

// One entry: how to take it from the file (JSON) and from the environment (text).
// Each returns what is wrong, or empty after storing the value.
struct Entry {
    std::string name;
    // Both readers may write to the Values they are given, so callers pass a copy and keep it only
    // when the returned text is empty.
    std::function<std::string(Values&, const json&)> fromJson;
    std::function<std::string(Values&, std::string_view)> fromText;
};

// Serves fields that can be built from a string, such as paths. Both readers end in the same store
// step, so file and environment obey one check.
template <typename Field>
Entry textEntry(std::string name, Field Values::*field, TextCheck check) {
    auto store = [field, check](Values& v, std::string text) -> std::string {
        // The check may change its argument, as webAddress() does with trailing slashes; the
        // changed text is what gets stored.
        if (std::string why = check(text); !why.empty()) return why;
        v.*field = Field(std::move(text));
        return {};
    };
    return {std::move(name),
            [store](Values& v, const json& j) -> std::string {
                if (!j.is_string()) return "must be a text";
                return store(v, j.get<std::string>());
            },
            [store](Values& v, std::string_view text) { return store(v, std::string(text)); }};
}

template <typename Field>
Entry numberEntry(std::string name, Field Values::*field, double min, double max, const char* unit) {
    // The limits are shown as whole numbers, so give whole ones: 1 and 179 read as "from 1 to 179
    // (degrees)".
    const std::string range = "must be a number from " + std::to_string(static_cast<int>(min)) + " to " +
                              std::to_string(static_cast<int>(max)) + unit;
    auto store = [field, min, max, range](Values& v, std::optional<double> d) -> std::string {
        // Written as a negated "inside the range", so a NaN, which fails each comparison, would be
        // refused as well.
        if (!d || !(*d >= min && *d <= max)) return range;
        v.*field = *d;
        return {};
    };
    return {std::move(name),
            [store, range](Values& v, const json& j) -> std::string {
                // Integers and fractions both count, but a quoted number does not: 70 passes and
                // "70" is refused. From the environment the value is text anyway and goes through
                // wholeNumber().
                if (!j.is_number()) return range;
                return store(v, j.get<double>());
            },
            [store](Values& v, std::string_view text) { return store(v, wholeNumber(text)); }};
}

Entry boolEntry(std::string name, bool Values::*field) {
    return {std::move(name),
            [field](Values& v, const json& j) -> std::string {
                // The file needs a real JSON true or false, so 1 is refused here although the
                // environment reader takes it.
                if (!j.is_boolean()) return "must be true or false";
                v.*field = j.get<bool>();
                return {};
            },
            [field](Values& v, std::string_view text) -> std::string {
                const auto b = truthText(text);
                if (!b) return "must be 1 or 0 (true/false, yes/no, on/off)";
                v.*field = *b;
                return {};
            }};
}

const std::vector<Entry>& entries() {
    // Built at the first call and shared from then on. A new setting needs its line here to be
    // read at all, and its name must be unique, as the lookup in readFile() stops at the first
    // match.
    static const std::vector<Entry> all = {
        textEntry("camera", &Values::camera, anyText),
        textEntry("camera_ultra_wide", &Values::cameraUltraWide, devicePath),
        textEntry("camera_tele", &Values::cameraTele, devicePath),
        numberEntry("fov_wide", &Values::fovWide, 1, 179, " (degrees)"),
        numberEntry("fov_ultra_wide", &Values::fovUltraWide, 1, 179, " (degrees)"),
        numberEntry("fov_tele", &Values::fovTele, 1, 179, " (degrees)"),
        numberEntry("demo_fov", &Values::demoFov, 1, 179, " (degrees)"),
        textEntry("detector_cfg", &Values::detectorCfg, anyText),
        textEntry("detector_weights", &Values::detectorWeights, anyText),
        textEntry("detector_names", &Values::detectorNames, anyText),
        textEntry("detector_model_dir", &Values::detectorModelDir, anyText),
        textEntry("translation_url", &Values::translationUrl, webAddress(true)),
        textEntry("translation_api_key", &Values::translationApiKey, anyText),
        textEntry("product_site_url", &Values::productSiteUrl, webAddress(false)),
        textEntry("store_url", &Values::storeUrl, webAddress(false)),
        textEntry("store_id", &Values::storeId, storeIdentifier),
        textEntry("contact_address", &Values::contactAddress, mailAddress),
        textEntry("device_model", &Values::deviceModel, identifier),
        numberEntry("latitude", &Values::latitude, -90, 90, " (degrees)"),
        numberEntry("longitude", &Values::longitude, -180, 180, " (degrees)"),
        boolEntry("audio", &Values::audio),
        textEntry("peer_beacon_address", &Values::peerBeaconAddress, ipv4OrEmpty),
        numberEntry("peer_beacon_port", &Values::peerBeaconPort, 1024, 65535, ""),
        textEntry("nmea_source", &Values::nmeaSource, anyText),
        textEntry("motion_source", &Values::motionSource, motionSourceName),
        textEntry("motion_axes", &Values::motionAxes, axesText),
        textEntry("motion_tilt", &Values::motionTilt, tiltText),
        textEntry("map_tiles", &Values::mapTiles, anyText),
        textEntry("map_tile_url", &Values::mapTileUrl, tileAddress),
        textEntry("map_attribution", &Values::mapAttribution, anyText),
        textEntry("map_satellite_url", &Values::mapSatelliteUrl, tileAddress),
        textEntry("map_satellite_attribution", &Values::mapSatelliteAttribution, anyText),
    };
    return all;
}

// What was ignored of the settings, and why: logged, and kept for the start to say.
void sayIgnored(std::vector<std::string>& said, const std::string& what) {
    qlog::line("platform settings: " + what);
    said.push_back(what);
}

void complain(std::vector<std::string>& said, const std::string& where, const std::string& name,
              const std::string& why) {
    // Only names and reasons: an entry's value may be a secret.
    sayIgnored(said, where + ": \"" + name + "\" " + why + "; its default is used");
}

// The environment name is the prefix plus the entry name in capitals, so map_tiles ends in
// MAP_TILES.
std::string envName(const std::string& name) {
    std::string upper = "QUORVEX_" + name;
    std::transform(upper.begin(), upper.end(), upper.begin(), [](unsigned char c) { return std::toupper(c); });
    return upper;
}

// What a number too large (or too small) for a double stands for once the file is read: the JSON
// reader refuses the whole file for one such number, so it is replaced by this text beforehand.
constexpr const char* kNumberOutOfRange = "\x01number out of range";

// `text` with every number that a double cannot hold replaced by kNumberOutOfRange (quoted).
std::string markNumbersOutOfRange(const std::string& text) {
    std::string out;
    out.reserve(text.size());
    size_t i = 0;
    while (i < text.size()) {
        const char c = text[i];
        if (c == '"') {  // a string, escapes and all, stays as it is
            // A backslash steps over two characters, so an escaped quote does not end the string.
            // That step can overshoot the text, as can a missing end quote, hence the clamp below.
            size_t end = i + 1;
            while (end < text.size() && text[end] != '"') end += text[end] == '\\' ? 2 : 1;
            end = std::min(end + 1, text.size());
            out.append(text, i, end - i);
            i = end;
            continue;
        }
        if (c != '-' && !std::isdigit(static_cast<unsigned char>(c))) {
            out += c;
            ++i;
            continue;
        }
        size_t end = i + 1;
        // Gathers a run of characters that may form a number, without checking its grammar. strchr
        // also finds the terminating zero of its list, so a zero byte is ruled out first.
        while (end < text.size() && (std::isdigit(static_cast<unsigned char>(text[end])) ||
                                     (text[end] != '\0' && std::strchr(".eE+-", text[end]))))
            ++end;
        double value = 0;
        const auto [stop, ec] = std::from_chars(text.data() + i, text.data() + end, value);
        // Replaces the run only when all of it is one number beyond the range, such as 1e999. A
        // malformed run is copied as it is and left for the JSON parser to judge. The marker's
        // control character is written as an escape because JSON allows none in raw form.
        if (ec == std::errc::result_out_of_range && stop == text.data() + end)
            out += R"("\u0001number out of range")";  // reads as kNumberOutOfRange
        else
            out.append(text, i, end - i);
        i = end;
    }
    return out;
}

void readFile(const std::filesystem::path& file, Values& v, std::vector<std::string>& said) {
    std::ifstream in(file, std::ios::binary);
    if (!in) {
        std::error_code ec;
        // A file that does not exist is the normal case and passes without a word; one that exists
        // but cannot be opened is reported.
        if (std::filesystem::exists(file, ec))
            sayIgnored(said, file.string() + " cannot be read; the defaults are used");
        return;
    }
    std::stringstream text;
    text << in.rdbuf();
    // With exceptions off, bad JSON comes back as a discarded value, which is tested next.
    const json root = json::parse(markNumbersOutOfRange(text.str()), nullptr, /*allow_exceptions=*/false);
    if (root.is_discarded() || !root.is_object()) {
        sayIgnored(said, file.string() + (root.is_discarded() ? " is not valid JSON" : " does not hold a JSON object") +
                          "; the defaults are used");
        return;
    }
    for (const auto& [key, value] : root.items()) {
        const auto& all = entries();
        const auto entry = std::find_if(all.begin(), all.end(), [&](const Entry& e) { return e.name == key; });
        // An unknown name costs only itself; the remaining entries are still read.
        if (entry == all.end()) {
            sayIgnored(said, file.string() + ": unknown entry \"" + key + "\" is ignored");
            continue;
        }
        // Has to come before the entry's own reader: the marker is a string, and a text entry
        // without a check would store it.
        if (value.is_string() && value.get_ref<const std::string&>() == kNumberOutOfRange) {
            complain(said, file.string(), key, "is a number out of range");
            continue;
        }
        // The reader works on a copy, and v takes it over only on success.
        Values candidate = v;
        if (std::string why = entry->fromJson(candidate, value); !why.empty()) complain(said, file.string(), key, why);
        else v = std::move(candidate);
    }
}

void readEnvironment(Values& v, std::vector<std::string>& said) {
    for (const Entry& entry : entries()) {
        const std::string name = envName(entry.name);
        const char* text = std::getenv(name.c_str());
        // An unset variable is skipped, but one set to nothing is not: it reaches the check as an
        // empty text and can clear a value from the file where empty is allowed.
        if (text == nullptr) continue;
        Values candidate = v;
        if (std::string why = entry.fromText(candidate, text); !why.empty()) {
            // What stays in force is the value from the file, if there was one, so the message
            // does not speak of a default.
            sayIgnored(said, name + " " + why + "; it is ignored");
        } else {
            v = std::move(candidate);
        }
    }
}

}  // namespace

PlatformSettings::PlatformSettings(std::filesystem::path file) : file_(std::move(file)) {
    v_.detectorModelDir = xdg::dataDir() / "models";
    // Derived from the default folder before the file is read, so setting detector_model_dir alone
    // does not move this path.
    v_.detectorWeights = v_.detectorModelDir / "yolov3-tiny.weights";
    readFile(file_, v_, ignored_);
    readEnvironment(v_, ignored_);
    // Checked after both sources are in, so the latitude may come from the file and the longitude
    // from the environment.
    if (v_.latitude.has_value() != v_.longitude.has_value()) {
        sayIgnored(ignored_, "a simulated position needs both \"latitude\" and \"longitude\"; none is used");
        v_.latitude.reset();
        v_.longitude.reset();
    }
}

CameraSource PlatformSettings::cameraSource() const {
    if (v_.camera.empty()) return {};
    // The prefix decides: /dev/video0 is a device, clips/road.mp4 a movie file.
    const bool device = v_.camera.string().rfind("/dev/", 0) == 0;
    return {device ? CameraSource::Kind::device : CameraSource::Kind::movieFile, v_.camera};
}

std::filesystem::path PlatformSettings::cameraDevice(CameraRole role) const {
    switch (role) {
    // The wide camera's entry may name a movie instead of a device; then this gives an empty path,
    // as it does when nothing is set.
    case CameraRole::wide: {
        const CameraSource source = cameraSource();
        return source.kind == CameraSource::Kind::device ? source.path : std::filesystem::path();
    }
    case CameraRole::ultraWide: return v_.cameraUltraWide;
    case CameraRole::tele: return v_.cameraTele;
    }
    return {};
}

double PlatformSettings::fieldOfView(CameraRole role) const {
    switch (role) {
    case CameraRole::wide: return v_.fovWide;
    case CameraRole::ultraWide: return v_.fovUltraWide;
    case CameraRole::tele: return v_.fovTele;
    }
    return v_.fovWide;
}

double PlatformSettings::demoClipFieldOfView() const { return v_.demoFov; }

// The port is kept as a floating-point number, so 5000.6 becomes 5001. The entry's range of 1024
// to 65535 makes the result fit 16 bits.
uint16_t PlatformSettings::peerBeaconPort() const { return static_cast<uint16_t>(std::lround(v_.peerBeaconPort)); }

std::optional<Position> PlatformSettings::simulatedPosition() const {
    if (!v_.latitude || !v_.longitude) return std::nullopt;
    return Position{*v_.latitude, *v_.longitude};
}

MotionSourceKind PlatformSettings::motionSource() const {
    if (v_.motionSource == "iio") return MotionSourceKind::iio;
    if (v_.motionSource == "simulated") return MotionSourceKind::simulated;
    // Reached for "auto", the one other name the check accepts.
    return MotionSourceKind::automatic;
}

std::array<AxisMapping, 3> PlatformSettings::motionAxes() const {
    // The fallback maps each axis to itself with a positive sign.
    return axisMappings(v_.motionAxes).value_or(std::array<AxisMapping, 3>{{{0, 1}, {1, 1}, {2, 1}}});
}

std::vector<double> PlatformSettings::motionTilt() const { return tiltAngles(v_.motionTilt).value_or(std::vector<double>{5}); }

namespace {
std::mutex currentMutex;
// Guarded by currentMutex. Empty until the first platform() or reloadPlatform().
std::shared_ptr<const PlatformSettings> current;
}  // namespace

// The first caller builds the object under the lock, so others wait and share it. The
// PlatformSettings constructor must therefore not call platform(), as the mutex cannot be locked
// twice. Keep the returned pointer while values have to match: a reload between two calls gives
// two different objects.
std::shared_ptr<const PlatformSettings> platform() {
    std::lock_guard lock(currentMutex);
    if (!current) current = std::make_shared<const PlatformSettings>(xdg::configDir() / "platform.json");
    return current;
}

void reloadPlatform() {
    // Read before the lock is taken, so callers of platform() do not wait for the file. Those
    // holding the earlier object keep it alive until they let go.
    auto fresh = std::make_shared<const PlatformSettings>(xdg::configDir() / "platform.json");
    std::lock_guard lock(currentMutex);
    current = std::move(fresh);
}

}  // namespace settings
