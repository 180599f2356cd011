/*
 * Picks the base camera first, from a chosen movie, the wide device or the demo clip in that
 * order, then adds the other devices only beside a working wide device. Failures are collected as
 * texts in the result, so a caller can get cameras and problems together.
 */
#include "platform/capture/discovery.h"

#include <cerrno>

#include "platform/capture/movie_file_camera.h"
#include "platform/capture/v4l2_camera.h"

namespace capture {
namespace {

// The errno values that mean no device is behind the path; other errors count as a device that is
// there.
bool absent(int e) { return e == ENOENT || e == ENODEV || e == ENXIO; }

}  // namespace

std::shared_ptr<Camera> DiscoveredCameras::find(Role role) const {
    for (const auto& c : cameras)
        if (c->role() == role) return c;
    return nullptr;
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

    bool present = false;  // a device is there, usable or not
    if (!s.wideDevice.empty()) {
        std::string why;
        // Stays 0 if open() fails without setting it, and 0 counts as present, so the demo clip
        // does not step in.
        int error = 0;
        if (auto camera = V4l2Camera::open(layer, s.wideDevice, Role::wide, s.wideFieldOfView, &why, &error))
            found.cameras.push_back(camera);
        else {
            found.problems.push_back(why);
            // ENOENT leaves this false and the demo clip plays; EBUSY makes it true and the result
            // has no camera.
            present = !absent(error);
        }
    }

    if (found.cameras.empty()) {
        if (present) return found;  // a camera that is there but unusable is reported, not replaced
        if (s.demoClip.empty()) {
            found.problems.push_back("no camera and no demo clip");
            return found;
        }
        std::string why;
        if (auto camera = MovieFileCamera::open(s.demoClip, Role::wide, movie, &why)) {
            found.cameras.push_back(camera);
            // Set only once the clip has opened. An absent wide device's problem stays in the list
            // beside it.
            found.demoClip = true;
        } else {
            found.problems.push_back(why);
        }
        return found;
    }

    const std::pair<const std::string*, std::pair<Role, double>> others[] = {
        {&s.ultraWideDevice, {Role::ultraWide, s.ultraWideFieldOfView}},
        {&s.teleDevice, {Role::tele, s.teleFieldOfView}},
    };
    // A failure here costs only that role: with a broken ultra-wide, the wide and tele cameras are
    // still returned.
    for (const auto& [path, role] : others) {
        if (path->empty()) continue;
        std::string why;
        if (auto camera = V4l2Camera::open(layer, *path, role.first, role.second, &why))
            found.cameras.push_back(camera);
        else found.problems.push_back(why);
    }
    return found;
}

}  // namespace capture
