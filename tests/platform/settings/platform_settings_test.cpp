// The installation's settings: defaults, the file, environment overrides, and entries that are wrong.
#include <cstdlib>
#include <fstream>
#include <gtest/gtest.h>
#include <vector>

#include "platform/core/log.h"
#include "platform/settings/platform_settings.h"
#include "support/test_env.h"

namespace {

namespace fs = std::filesystem;
using settings::CameraRole;
using settings::PlatformSettings;

// Sets environment variables for one test and removes them after.
class Environment {
public:
    // Variables are removed, not set back to an earlier value, so a variable that was set outside
    // the test is gone afterwards. A name listed twice does no harm, as unsetenv accepts a name
    // that is not set.
    ~Environment() {
        for (const auto& name : names_) ::unsetenv(name.c_str());
    }
    // Has to come before the PlatformSettings under test is made; the tests count on the values
    // being there at construction.
    void set(const std::string& name, const std::string& value) {
        ::setenv(name.c_str(), value.c_str(), 1);
        names_.push_back(name);
    }

private:
    std::vector<std::string> names_;
};

// The stream closes at the end of its statement, so the content is complete on disk when the path
// is returned.
fs::path settingsFile(const std::string& content) {
    const fs::path file = testenv::freshDir("settings") / "platform.json";
    std::ofstream(file) << content;
    return file;
}

TEST(PlatformSettings, MissingFileGivesTheDefaultsSilently) {
    // Made before the settings, since what they log comes while they are being constructed.
    qlog::Capture log;
    const PlatformSettings s(testenv::freshDir("nosettings") / "platform.json");
    // Running without a settings file is normal and gets no message, unlike an empty file, which
    // counts as malformed.
    EXPECT_EQ(log.text(), "");
    EXPECT_EQ(s.cameraSource().kind, settings::CameraSource::Kind::demoClip);
    // With the demo clip as source there is no device to name, so even the wide camera has an
    // empty path.
    EXPECT_EQ(s.cameraDevice(CameraRole::wide), fs::path());
    EXPECT_EQ(s.cameraDevice(CameraRole::tele), fs::path());
    EXPECT_DOUBLE_EQ(s.fieldOfView(CameraRole::wide), 62);
    // The two other lenses are checked only by their order: ultra-wide sees more than the wide
    // camera's 62 degrees, tele sees less.
    EXPECT_GT(s.fieldOfView(CameraRole::ultraWide), s.fieldOfView(CameraRole::wide));
    EXPECT_LT(s.fieldOfView(CameraRole::tele), s.fieldOfView(CameraRole::wide));
    EXPECT_EQ(s.detectorConfig(), "/usr/share/darknet/cfg/yolov3-tiny.cfg");
    // The weights are looked for in the user's data folder, which lies inside the sandbox during
    // the tests.
    EXPECT_EQ(s.detectorWeights(), testenv::root() / "data" / "quorvex" / "models" / "yolov3-tiny.weights");
    EXPECT_EQ(s.translationApiKey(), "") << "no key is built in";
    // Translation needs a key as well as an address. Here the key is missing; other tests cover
    // both present and the address missing.
    EXPECT_FALSE(s.translationAvailable());
    EXPECT_EQ(s.deviceModel(), "iPhone12,1");
    EXPECT_FALSE(s.simulatedPosition());
    EXPECT_TRUE(s.audioEnabled());
}

TEST(PlatformSettings, FileEntriesAreRead) {
    const PlatformSettings s(settingsFile(R"({
        "camera": "/dev/video2", "camera_tele": "/dev/video4", "fov_wide": 70.5, "fov_tele": 30, "demo_fov": 55,
        "detector_weights": "/opt/models/tiny.weights", "translation_url": "https://translate.example.net/",
        "translation_api_key": "k", "product_site_url": "https://quorvex.example.org", "store_url": "https://store.example.com",
        "store_id": "123456789", "contact_address": "dev@example.org", "device_model": "x86_64",
        "latitude": 59.33, "longitude": 18.06, "audio": false})"));
    EXPECT_EQ(s.cameraSource().kind, settings::CameraSource::Kind::device);
    EXPECT_EQ(s.cameraDevice(CameraRole::wide), "/dev/video2");
    EXPECT_EQ(s.cameraDevice(CameraRole::tele), "/dev/video4");
    // The file has no entry for this camera, so it stays empty while its neighbours are set.
    EXPECT_EQ(s.cameraDevice(CameraRole::ultraWide), fs::path());
    EXPECT_DOUBLE_EQ(s.fieldOfView(CameraRole::wide), 70.5);
    EXPECT_DOUBLE_EQ(s.fieldOfView(CameraRole::tele), 30);
    // The demo clip has a field of view of its own: 55 here, beside 70.5 for the wide camera.
    EXPECT_DOUBLE_EQ(s.demoClipFieldOfView(), 55);
    EXPECT_EQ(s.detectorWeights(), "/opt/models/tiny.weights");
    // The slash at the end of the entry is dropped, so a path can be added without doubling it.
    EXPECT_EQ(s.translationUrl(), "https://translate.example.net");
    EXPECT_TRUE(s.translationAvailable());
    EXPECT_EQ(s.storeId(), "123456789");
    EXPECT_EQ(s.contactAddress(), "dev@example.org");
    EXPECT_EQ(s.deviceModel(), "x86_64");
    // A position exists only when latitude and longitude are both given and in range; ASSERT
    // guards the dereferences that follow.
    ASSERT_TRUE(s.simulatedPosition());
    EXPECT_DOUBLE_EQ(s.simulatedPosition()->latitude, 59.33);
    EXPECT_DOUBLE_EQ(s.simulatedPosition()->longitude, 18.06);
    EXPECT_FALSE(s.audioEnabled());
}

// One entry covers three kinds of source: empty means the demo clip, a path below /dev a device,
// and another path a movie file, even a relative one such as clip.mp4.
TEST(PlatformSettings, CameraEntryNamesADeviceOrAMovie) {
    using Kind = settings::CameraSource::Kind;
    const std::pair<const char*, Kind> cases[] = {
        {"", Kind::demoClip}, {"/dev/video0", Kind::device}, {"/home/me/run.mov", Kind::movieFile}, {"clip.mp4", Kind::movieFile}};
    for (const auto& [camera, kind] : cases) {
        SCOPED_TRACE(camera);
        const PlatformSettings s(settingsFile(std::string(R"({"camera": ")") + camera + "\"}"));
        EXPECT_EQ(s.cameraSource().kind, kind);
        // The path is kept as written, whatever kind it was taken for.
        EXPECT_EQ(s.cameraSource().path, camera);
        // The wide camera's device is derived from the same entry, so a movie must not turn up as
        // a device.
        EXPECT_EQ(s.cameraDevice(CameraRole::wide), kind == Kind::device ? fs::path(camera) : fs::path());
    }
}

TEST(PlatformSettings, MalformedFileIsLoggedAndGivesTheDefaults) {
    // A cut-off object, plain text, an array, a lone string and nothing at all. The array and the
    // string are valid JSON, but the top level has to be an object.
    const char* cases[] = {"{\"fov_wide\": 70,", "not json", "[{\"fov_wide\": 70}]", "\"fov_wide\"", ""};
    for (const char* content : cases) {
        SCOPED_TRACE(content);
        qlog::Capture log;
        const PlatformSettings s(settingsFile(content));
        EXPECT_TRUE(log.contains("platform.json")) << log.text();
        // The array does contain a fov_wide of 70; getting 62 shows that nothing is picked out of
        // a file of the wrong shape.
        EXPECT_DOUBLE_EQ(s.fieldOfView(CameraRole::wide), 62);
    }
}

TEST(PlatformSettings, AWrongEntryIsLoggedAndKeepsItsDefaultWhileTheOthersCount) {
    // Read from a file that does not exist, so expected values can be compared without writing
    // them down a second time.
    const PlatformSettings defaults(testenv::freshDir("nosettings") / "platform.json");
    struct Case {
        // One member as it stands in the file, so a case can hold a wrong type as well as a wrong
        // value.
        const char* entry;  // JSON member
        // True when the setting reads as if the entry had not been there.
        std::function<bool(const PlatformSettings&)> isDefault;
    };
    // The bounds 0 and 180 are themselves refused, so a field of view lies strictly between them.
    const auto fovWide = [&](const PlatformSettings& s) { return s.fieldOfView(CameraRole::wide) == 62; };
    // Types are not converted: "70" is no number, true is not 1, and 1 is not true. Null counts as
    // a wrong value, not as an absent entry. A longitude without a latitude gives no position. The
    // last entry has an unknown name and no setting to look at, so its check is always true and
    // the case is about the log alone.
    const Case cases[] = {
        {R"("fov_wide": "70")", fovWide},
        {R"("fov_wide": 0)", fovWide},
        {R"("fov_wide": 180)", fovWide},
        {R"("fov_wide": -5)", fovWide},
        {R"("fov_wide": true)", fovWide},
        {R"("fov_wide": null)", fovWide},
        {R"("audio": 1)", [](const PlatformSettings& s) { return s.audioEnabled(); }},
        {R"("audio": "false")", [](const PlatformSettings& s) { return s.audioEnabled(); }},
        {R"("camera": 3)", [](const PlatformSettings& s) { return s.cameraSource().path.empty(); }},
        {R"("camera_tele": "video4")", [](const PlatformSettings& s) { return s.cameraDevice(CameraRole::tele).empty(); }},
        {R"("device_model": "")", [&](const PlatformSettings& s) { return s.deviceModel() == defaults.deviceModel(); }},
        {R"("device_model": "x 86")", [&](const PlatformSettings& s) { return s.deviceModel() == defaults.deviceModel(); }},
        {R"("store_id": "12&x=1")", [](const PlatformSettings& s) { return s.storeId().empty(); }},
        {R"("contact_address": "nobody")", [](const PlatformSettings& s) { return s.contactAddress().empty(); }},
        {R"("product_site_url": "ftp://example.org")", [](const PlatformSettings& s) { return s.productSiteUrl().empty(); }},
        {R"("product_site_url": "https://")", [](const PlatformSettings& s) { return s.productSiteUrl().empty(); }},
        {R"("product_site_url": "https://example.org/a b")", [](const PlatformSettings& s) { return s.productSiteUrl().empty(); }},
        {R"("store_url": "https://example.org/?q=1")", [](const PlatformSettings& s) { return s.storeUrl().empty(); }},
        // The translation address carries the key: not in the clear, and not to a look-alike of this machine.
        {R"("translation_url": "http://translate.example.net")", [](const PlatformSettings& s) { return s.translationUrl().empty(); }},
        {R"("translation_url": "http://127.0.0.1@evil.example")", [](const PlatformSettings& s) { return s.translationUrl().empty(); }},
        {R"("translation_url": "http://127.example.net")", [](const PlatformSettings& s) { return s.translationUrl().empty(); }},
        {R"("latitude": 91, "longitude": 10)", [](const PlatformSettings& s) { return !s.simulatedPosition(); }},
        {R"("longitude": 10)", [](const PlatformSettings& s) { return !s.simulatedPosition(); }},
        {R"("peer_beacon_address": "192.168.1")", [](const PlatformSettings& s) { return s.peerBeaconAddress().empty(); }},
        {R"("peer_beacon_address": "lan.example")", [](const PlatformSettings& s) { return s.peerBeaconAddress().empty(); }},
        {R"("peer_beacon_port": 80)", [&](const PlatformSettings& s) { return s.peerBeaconPort() == defaults.peerBeaconPort(); }},
        {R"("peer_beacon_port": 70000)", [&](const PlatformSettings& s) { return s.peerBeaconPort() == defaults.peerBeaconPort(); }},
        {R"("colour": "blue")", [](const PlatformSettings&) { return true; }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.entry);
        qlog::Capture log;
        // Puts the wrong member beside a good one, for example {"fov_wide": 0, "demo_fov": 50}, so
        // one file shows both that the first is refused and that the second is taken.
        const PlatformSettings s(settingsFile(std::string("{") + c.entry + R"(, "demo_fov": 50})"));
        EXPECT_TRUE(c.isDefault(s));
        // A refused entry must leave a trace, or someone with a typing error would see the default
        // and not know why.
        EXPECT_TRUE(log.contains("platform settings")) << "not logged";
        EXPECT_DOUBLE_EQ(s.demoClipFieldOfView(), 50) << "the other entries still count";
    }
}

// A number too large for a double makes the file unreadable as JSON; only its own entry is lost, and
// the log names it.
TEST(PlatformSettings, ANumberOutOfRangeCostsOnlyItsEntry) {
    // A double ends near 1.8e308, so 1e999 does not fit. The cases vary the place of the entry,
    // the sign, the capital E with a plus and an exponent too long for an integer. The device
    // model holds the same characters inside a string, which must not be taken for a number.
    const char* cases[] = {
        R"({"fov_wide": 1e999, "demo_fov": 50, "device_model": "iPad1e999"})",
        R"({"device_model": "iPad1e999", "fov_wide": -1E+999, "demo_fov": 50})",
        R"({"demo_fov": 50, "fov_wide": 123456789e99999999999999, "device_model": "iPad1e999"})",
    };
    for (const char* content : cases) {
        SCOPED_TRACE(content);
        qlog::Capture log;
        const PlatformSettings s(settingsFile(content));
        EXPECT_DOUBLE_EQ(s.fieldOfView(CameraRole::wide), 62);
        EXPECT_DOUBLE_EQ(s.demoClipFieldOfView(), 50);
        // Unchanged to the last character: removing the bad number may not reach into strings.
        EXPECT_EQ(s.deviceModel(), "iPad1e999");
        // The message names the entry at fault, and the general one about invalid JSON must not
        // appear beside it.
        EXPECT_TRUE(log.contains("\"fov_wide\" is a number out of range")) << log.text();
        EXPECT_FALSE(log.contains("not valid JSON")) << log.text();
    }
}

TEST(PlatformSettings, AcceptedAddresses) {
    const std::pair<const char*, const char*> cases[] = {
        {"https://translate.example.net/", "https://translate.example.net"},
        {"https://translate.example.net:8443/base//", "https://translate.example.net:8443/base"},
        {"http://127.0.0.1:8080", "http://127.0.0.1:8080"},
        {"http://localhost:9", "http://localhost:9"},
        {"http://[::1]:9", "http://[::1]:9"},
    };
    for (const auto& [given, read] : cases) {
        SCOPED_TRACE(given);
        qlog::Capture log;
        const PlatformSettings s(settingsFile(std::string(R"({"translation_url": ")") + given + "\"}"));
        EXPECT_EQ(s.translationUrl(), read);
        // Shortening the address is no mistake of the user's, so it is not reported.
        EXPECT_EQ(log.text(), "");
    }
}

TEST(PlatformSettings, EnvironmentOverridesTheFile) {
    Environment env;
    // Blanks around the number are ignored, so this reads as 80.
    env.set("QUORVEX_FOV_WIDE", " 80 ");
    // A variable is text, so a switch takes words such as "off" here, while the file needs a JSON
    // true or false.
    env.set("QUORVEX_AUDIO", "off");
    env.set("QUORVEX_CAMERA", "/dev/video7");
    env.set("QUORVEX_TRANSLATION_API_KEY", "from-env");
    env.set("QUORVEX_PEER_BEACON_ADDRESS", "127.255.255.255");
    env.set("QUORVEX_PEER_BEACON_PORT", "40001");
    // Made after the variables are set. The file gives other values for most of them, so a result
    // from the wrong place would show.
    const PlatformSettings s(settingsFile(
        R"({"fov_wide": 70, "audio": true, "camera": "/dev/video1", "fov_tele": 20, "peer_beacon_address": "10.0.0.255"})"));
    EXPECT_EQ(s.peerBeaconAddress(), "127.255.255.255");
    EXPECT_EQ(s.peerBeaconPort(), 40001);
    // The variable's 80 against the file's 70.
    EXPECT_DOUBLE_EQ(s.fieldOfView(CameraRole::wide), 80);
    EXPECT_FALSE(s.audioEnabled());
    EXPECT_EQ(s.cameraDevice(CameraRole::wide), "/dev/video7");
    EXPECT_EQ(s.translationApiKey(), "from-env");
    EXPECT_DOUBLE_EQ(s.fieldOfView(CameraRole::tele), 20) << "entries without a variable come from the file";
}

// A wrong variable is as good as absent: the value falls back to the file, not straight to the
// default.
TEST(PlatformSettings, AWrongEnvironmentValueIsLoggedAndTheFileStillCounts) {
    // A number with a unit behind it, an empty value, not-a-number, one out of range, an unknown
    // word for a switch, and a camera without a full path.
    const std::pair<const char*, const char*> cases[] = {
        {"QUORVEX_FOV_WIDE", "70deg"}, {"QUORVEX_FOV_WIDE", ""}, {"QUORVEX_FOV_WIDE", "nan"},
        {"QUORVEX_FOV_WIDE", "500"},  {"QUORVEX_AUDIO", "maybe"}, {"QUORVEX_CAMERA_TELE", "video3"},
    };
    for (const auto& [name, value] : cases) {
        SCOPED_TRACE(std::string(name) + "=" + value);
        // Lives for one round, so its variable is removed before the next case and cannot add a
        // message there.
        Environment env;
        env.set(name, value);
        qlog::Capture log;
        // The file's values differ from the defaults (70 against 62, false against true, a path
        // against none), so a fall back to the defaults would be noticed.
        const PlatformSettings s(settingsFile(R"({"fov_wide": 70, "audio": false, "camera_tele": "/dev/video4"})"));
        EXPECT_TRUE(log.contains(name)) << log.text();
        EXPECT_DOUBLE_EQ(s.fieldOfView(CameraRole::wide), 70);
        EXPECT_FALSE(s.audioEnabled());
        EXPECT_EQ(s.cameraDevice(CameraRole::tele), "/dev/video4");
    }
}

// Defaults come first in a block of their own, before variables are set that would change them.
TEST(PlatformSettings, MotionAndMapEntries) {
    {
        const PlatformSettings s(testenv::freshDir("nosettings") / "platform.json");
        EXPECT_EQ(s.motionSource(), settings::MotionSourceKind::automatic);
        const auto axes = s.motionAxes();
        // By default each device axis takes the sensor axis of the same index, unflipped.
        for (int i = 0; i < 3; ++i) {
            EXPECT_EQ(axes[i].axis, i);
            EXPECT_EQ(axes[i].sign, 1);
        }
        EXPECT_EQ(s.motionTilt(), std::vector<double>{5});
        EXPECT_EQ(s.mapTileUrl(), "") << "no tile server is built in";
        EXPECT_EQ(s.mapTileFolder(), fs::path());
    }
    Environment env;
    // Position in the list is the device axis and the letter is the sensor axis: "-y" first means
    // device x is sensor y with its sign turned, read as axis 1, sign -1. Blanks around the
    // letters are ignored.
    env.set("QUORVEX_MOTION_AXES", "-y, x ,z");
    // A list of tilts, where fractions and negative values are allowed.
    env.set("QUORVEX_MOTION_TILT", "5,12.5,-3");
    env.set("QUORVEX_MOTION_SOURCE", "simulated");
    const PlatformSettings s(settingsFile(
        R"({"map_tile_url": "https://tiles.example.org/{z}/{x}/{y}.png?token=t", "map_attribution": "(c) Example"})"));
    const auto axes = s.motionAxes();
    EXPECT_EQ(axes[0].axis, 1);
    EXPECT_EQ(axes[0].sign, -1);
    EXPECT_EQ(axes[1].axis, 0);
    EXPECT_EQ(axes[2].axis, 2);
    EXPECT_EQ(s.motionTilt(), (std::vector<double>{5, 12.5, -3}));
    EXPECT_EQ(s.motionSource(), settings::MotionSourceKind::simulated);
    // The placeholders in braces and the query stay as written, although the store address may not
    // have a query.
    EXPECT_EQ(s.mapTileUrl(), "https://tiles.example.org/{z}/{x}/{y}.png?token=t");
    EXPECT_EQ(s.mapAttribution(), "(c) Example");
}

// Each wrong value is refused as a whole: a list with one bad item gives the default list, not the
// good items.
TEST(PlatformSettings, WrongMotionAndMapEntriesKeepTheirDefaults) {
    // The axes fail for a sensor axis used twice, a missing axis and an unknown letter. The tilts
    // fail for 95 degrees, an empty item and an empty list. The tile addresses fail for another
    // scheme, a missing {y} and a blank inside.
    const std::pair<const char*, const char*> cases[] = {
        {"QUORVEX_MOTION_AXES", "x,x,z"},  {"QUORVEX_MOTION_AXES", "x,y"},     {"QUORVEX_MOTION_AXES", "x,y,w"},
        {"QUORVEX_MOTION_TILT", "95"},     {"QUORVEX_MOTION_TILT", "5,,10"},   {"QUORVEX_MOTION_TILT", ""},
        {"QUORVEX_MOTION_SOURCE", "gyro"}, {"QUORVEX_MAP_TILE_URL", "ftp://t.example.org/{z}/{x}/{y}"},
        {"QUORVEX_MAP_TILE_URL", "https://t.example.org/{z}/{x}.png"},
        {"QUORVEX_MAP_SATELLITE_URL", "https://t.example.org/{z}/{x}/{y} .png"},
    };
    for (const auto& [name, value] : cases) {
        SCOPED_TRACE(std::string(name) + "=" + value);
        Environment env;
        env.set(name, value);
        qlog::Capture log;
        // With no file the defaults are the only thing left to fall back to.
        const PlatformSettings s(testenv::freshDir("nosettings") / "platform.json");
        EXPECT_TRUE(log.contains(name)) << log.text();
        // Checked in every round, not just for the setting at hand, so a wrong entry may not
        // disturb its neighbours either.
        EXPECT_EQ(s.motionAxes()[0].axis, 0);
        EXPECT_EQ(s.motionAxes()[1].axis, 1);
        EXPECT_EQ(s.motionTilt(), std::vector<double>{5});
        EXPECT_EQ(s.motionSource(), settings::MotionSourceKind::automatic);
        EXPECT_EQ(s.mapTileUrl(), "");
        EXPECT_EQ(s.mapSatelliteUrl(), "");
    }
}

TEST(PlatformSettings, TheApiKeyIsNeverLogged) {
    Environment env;
    // A user may put a key into the address by mistake. Both addresses here are plain http to
    // another machine, so both are refused and reported, and the report must not repeat them.
    env.set("QUORVEX_TRANSLATION_URL", "http://translate.example.net/?key=SECRET-KEY-1");
    qlog::Capture log;
    const PlatformSettings s(settingsFile(
        R"({"translation_api_key": "SECRET-KEY-2", "translation_url": "http://SECRET-KEY-3.example.net", "colour": 1})"));
    // The name of the entry is logged, which is enough to find it.
    EXPECT_TRUE(log.contains("translation_url"));
    // The three made-up keys begin with the same word, so one search covers the variable, the key
    // entry and the host name.
    EXPECT_EQ(log.text().find("SECRET"), std::string::npos) << log.text();
    // The key itself is accepted; it is only kept out of the log.
    EXPECT_EQ(s.translationApiKey(), "SECRET-KEY-2");
    EXPECT_FALSE(s.translationAvailable()) << "no address, no request";
}

TEST(PlatformSettings, SharedSettingsAreReadOnceUntilReloaded) {
    // The place where the shared settings are looked for, inside the sandbox's configuration
    // folder.
    const fs::path file = testenv::root() / "config" / "quorvex" / "platform.json";
    fs::create_directories(file.parent_path());
    std::ofstream(file) << R"({"demo_fov": 40})";
    // Drops what an earlier test may have caused to be read, so that the next call sees this file.
    settings::reloadPlatform();
    const auto first = settings::platform();
    EXPECT_DOUBLE_EQ(first->demoClipFieldOfView(), 40);

    std::ofstream(file) << R"({"demo_fov": 45})";
    // Compares the pointers: the file has changed, but without a reload callers keep getting the
    // same object.
    EXPECT_EQ(settings::platform(), first);
    settings::reloadPlatform();
    EXPECT_DOUBLE_EQ(settings::platform()->demoClipFieldOfView(), 45);
    // Reloading puts a new object in place and leaves the old one alone, so code in the middle of
    // its work does not see values change under it.
    EXPECT_DOUBLE_EQ(first->demoClipFieldOfView(), 40) << "a holder keeps the values it read";
    // The file goes first and the reload after it, so later users of the shared settings get the
    // defaults again and not this test's 45.
    fs::remove(file);
    settings::reloadPlatform();
}

}  // namespace
