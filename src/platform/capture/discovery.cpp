#include "platform/capture/discovery.h"

#include <algorithm>
#include <cerrno>
#include <filesystem>

#include "platform/capture/movie_file_camera.h"
#include "platform/capture/v4l2_camera.h"

namespace capture {
namespace {

bool absent(int e) { return e == ENOENT || e == ENODEV || e == ENXIO; }

}  // namespace

std::shared_ptr<Camera> DiscoveredCameras::find(Role role) const {
    for (const auto& c : cameras)
        if (c->role() == role) return c;
    return nullptr;
}

std::vector<std::string> videoDeviceNodes() {
    std::vector<std::pair<int, std::string>> nodes;
    std::error_code ec;
    for (const auto& entry : std::filesystem::directory_iterator("/dev", ec)) {
        const std::string name = entry.path().filename().string();
        if (name.rfind("video", 0) != 0 || name.size() == 5) continue;
        const std::string digits = name.substr(5);
        if (!std::all_of(digits.begin(), digits.end(), [](char c) { return c >= '0' && c <= '9'; })) continue;
        nodes.emplace_back(std::stoi(digits), entry.path().string());
    }
    std::sort(nodes.begin(), nodes.end());
    std::vector<std::string> out;
    for (auto& n : nodes) out.push_back(std::move(n.second));
    return out;
}

DiscoveredCameras discoverCameras(const CameraSettings& s, DeviceLayer& layer) {
    DiscoveredCameras found;
    MovieFileCamera::Options movie;
    movie.fieldOfView = s.movieFieldOfView;
    movie.lossless = s.losslessMovie;

    if (!s.movieFile.empty()) {
        std::string why;
        if (auto camera = MovieFileCamera::open(s.movieFile, Role::wide, movie, &why)) found.cameras.push_back(camera);
        else found.problems.push_back(why);
        return found;  // a chosen movie is the whole picture: no other camera joins it
    }

    bool present = false;  // a device exists, usable or not
    std::string why;
    int error = 0;
    if (!s.wideDevice.empty()) {
        if (auto camera = V4l2Camera::open(layer, s.wideDevice, Role::wide, s.wideFieldOfView, &why, &error))
            found.cameras.push_back(camera);
        else {
            found.problems.push_back(why);
            present = !absent(error);
        }
    } else {
        for (const auto& node : videoDeviceNodes()) {
            error = 0;
            if (auto camera = V4l2Camera::open(layer, node, Role::wide, s.wideFieldOfView, &why, &error)) {
                found.cameras.push_back(camera);
                break;
            }
            // Metadata nodes and other non-capture devices are skipped silently.
            if (error && !absent(error)) {
                found.problems.push_back(why);
                present = true;
            }
        }
    }

    if (found.cameras.empty()) {
        if (present) return found;  // a camera that is there but unusable is reported, not replaced
        if (s.demoClip.empty()) {
            found.problems.push_back("no camera and no demo clip");
            return found;
        }
        movie.loop = true;
        if (auto camera = MovieFileCamera::open(s.demoClip, Role::wide, movie, &why)) found.cameras.push_back(camera);
        else found.problems.push_back(why);
        return found;
    }

    const std::pair<const std::string*, std::pair<Role, double>> others[] = {
        {&s.ultraWideDevice, {Role::ultraWide, s.ultraWideFieldOfView}},
        {&s.teleDevice, {Role::tele, s.teleFieldOfView}},
    };
    for (const auto& [path, role] : others) {
        if (path->empty()) continue;
        if (auto camera = V4l2Camera::open(layer, *path, role.first, role.second, &why))
            found.cameras.push_back(camera);
        else found.problems.push_back(why);
    }
    return found;
}

}  // namespace capture
