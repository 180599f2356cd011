#pragma once
// How this installation stands in for the phone: which camera or movie, the cameras' view angles,
// the detection model's files, the web services' addresses, the device model, a simulated position
// and sound. Not the program's own settings (those are records in the user defaults).
//
// Read from "$XDG_CONFIG_HOME/quorvex/platform.json", a JSON object of the entries below; each entry
// can be overridden by the environment variable QUORVEX_<ENTRY> in upper case (QUORVEX_FOV_WIDE=70).
// A missing file gives the defaults. A malformed file, or an entry of the wrong type or out of range,
// is logged and kept in ignored() for the start to say, and that entry keeps its default; the other
// entries still count (a number no double can hold, such as 1e999, counts as an entry out of range,
// not as a malformed file).
//
//   camera               "" = the built-in demo clip, "/dev/..." = a camera device, else a movie file
//   camera_ultra_wide    "/dev/..." device of the ultra-wide camera, "" = none
//   camera_tele          "/dev/..." device of the tele camera, "" = none
//   fov_wide, fov_ultra_wide, fov_tele, demo_fov    horizontal view angles in degrees, 1 to 179
//   detector_cfg, detector_weights, detector_names, detector_model_dir    object-detection model files
//   translation_url, translation_api_key      machine translation; no request without a key
//   product_site_url     the product's web site
//   store_url, store_id  the application store and the product's identifier in it
//   contact_address      the developer's mail address
//   device_model         the model identifier the device tables are looked up with
//   latitude, longitude  a simulated position (both or neither); the map tool's fixed position
//   nmea_source          a file or serial device of NMEA sentences the position comes from, "" = the
//                        system's position service
//   motion_source        "auto" (an IIO accelerometer when there is one, else simulated), "iio", "simulated"
//   motion_axes          which accelerometer axis, with its sign, is the device's x, y and z: "x,y,z",
//                        "-y,x,z", ...
//   motion_tilt          the simulated tilt: degrees the view looks down from level; a list ("5,10,30")
//                        plays each for a second, then holds the last
//   map_tiles            a folder of map tiles, <folder>/<z>/<x>/<y>.png (or .jpg), "" = none
//   map_tile_url         a tile server address with {z}, {x} and {y}, "" = none (no built-in server)
//   map_attribution      the credit the tile server asks to be shown with its tiles
//   map_satellite_url, map_satellite_attribution   the same for aerial imagery, "" = none
//   audio                true or false (environment: 1/0, true/false, yes/no, on/off)
//   peer_beacon_address  where the peer link's discovery beacons go; "" = this network's broadcast
//   peer_beacon_port     their UDP port, 1024 to 65535
#include <array>
#include <cstdint>
#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace settings {

enum class CameraRole { wide, ultraWide, tele };

struct CameraSource {
    enum class Kind { demoClip, device, movieFile };
    Kind kind = Kind::demoClip;
    std::filesystem::path path;  // empty for the demo clip
};

struct Position {
    double latitude = 0;
    double longitude = 0;
};

enum class MotionSourceKind { automatic, iio, simulated };

// One of the device's axes: the accelerometer axis (0 x, 1 y, 2 z) it reads, and the sign.
struct AxisMapping {
    int axis = 0;
    int sign = 1;
};

class PlatformSettings {
public:
    // Reads `file` and the environment now.
    explicit PlatformSettings(std::filesystem::path file);

    CameraSource cameraSource() const;  // what the wide (base) camera shows
    // The camera device of a role; empty when that camera is absent or the wide camera is not a device.
    std::filesystem::path cameraDevice(CameraRole role) const;
    double fieldOfView(CameraRole role) const;  // horizontal, degrees
    double demoClipFieldOfView() const;         // horizontal, degrees

    const std::filesystem::path& detectorConfig() const { return v_.detectorCfg; }
    const std::filesystem::path& detectorWeights() const { return v_.detectorWeights; }
    const std::filesystem::path& detectorNames() const { return v_.detectorNames; }
    const std::filesystem::path& detectorModelDir() const { return v_.detectorModelDir; }

    const std::string& translationUrl() const { return v_.translationUrl; }
    const std::string& translationApiKey() const { return v_.translationApiKey; }  // never log it
    bool translationAvailable() const { return !v_.translationUrl.empty() && !v_.translationApiKey.empty(); }

    const std::string& productSiteUrl() const { return v_.productSiteUrl; }  // without a trailing "/"
    const std::string& storeUrl() const { return v_.storeUrl; }              // without a trailing "/"
    const std::string& storeId() const { return v_.storeId; }
    const std::string& contactAddress() const { return v_.contactAddress; }
    const std::string& deviceModel() const { return v_.deviceModel; }
    std::optional<Position> simulatedPosition() const;
    bool audioEnabled() const { return v_.audio; }
    const std::string& peerBeaconAddress() const { return v_.peerBeaconAddress; }  // "" = automatic
    uint16_t peerBeaconPort() const;

    const std::filesystem::path& nmeaSource() const { return v_.nmeaSource; }
    MotionSourceKind motionSource() const;
    std::array<AxisMapping, 3> motionAxes() const;   // the device's x, y, z
    std::vector<double> motionTilt() const;          // degrees, at least one
    const std::filesystem::path& mapTileFolder() const { return v_.mapTiles; }
    const std::string& mapTileUrl() const { return v_.mapTileUrl; }
    const std::string& mapAttribution() const { return v_.mapAttribution; }
    const std::string& mapSatelliteUrl() const { return v_.mapSatelliteUrl; }
    const std::string& mapSatelliteAttribution() const { return v_.mapSatelliteAttribution; }

    const std::filesystem::path& file() const { return file_; }
    // What of the file and the environment was ignored, and why, one text each (names, never values).
    const std::vector<std::string>& ignored() const { return ignored_; }

    struct Values {
        std::filesystem::path camera, cameraUltraWide, cameraTele;
        double fovWide = 62, fovUltraWide = 104, fovTele = 34, demoFov = 60;
        std::filesystem::path detectorCfg = "/usr/share/darknet/cfg/yolov3-tiny.cfg";
        std::filesystem::path detectorNames = "/usr/share/darknet/data/coco.names";
        std::filesystem::path detectorWeights;   // default: <data folder>/models/yolov3-tiny.weights
        std::filesystem::path detectorModelDir;  // default: <data folder>/models
        std::string translationUrl, translationApiKey;
        std::string productSiteUrl, storeUrl, storeId, contactAddress;
        // A current phone that no view-angle table lists: the device tables count it as neither old nor
        // measured, so the view angles above are used and detection runs at the full frame rate.
        std::string deviceModel = "iPhone12,1";
        std::optional<double> latitude, longitude;
        bool audio = true;
        std::string peerBeaconAddress;
        double peerBeaconPort = 48650;
        std::filesystem::path nmeaSource;
        std::string motionSource = "auto";
        std::string motionAxes = "x,y,z";
        std::string motionTilt = "5";
        std::filesystem::path mapTiles;
        std::string mapTileUrl, mapAttribution, mapSatelliteUrl, mapSatelliteAttribution;
    };

private:
    std::filesystem::path file_;
    Values v_;
    std::vector<std::string> ignored_;
};

// The settings of this run: read once, on first use, from any thread.
std::shared_ptr<const PlatformSettings> platform();
// Reads the file and the environment again (tests, after changing them).
void reloadPlatform();

}  // namespace settings
