#pragma once
// The photo album: a folder of pictures per album under the pictures folder.
// Authorised = the pictures folder can be written. Changes run on the library's own queue and
// report there, as a phone's photo library does; callers hop to the main queue themselves.
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "platform/dispatch/serial_queue.h"

namespace services {

enum class PhotoAccess { notDetermined, restricted, denied, authorized };

struct SavedPhoto {
    bool ok = false;
    std::filesystem::path file;  // the picture's full-size file
    std::string error;           // why it failed
};

class PhotoLibrary {
public:
    virtual ~PhotoLibrary() = default;
    virtual PhotoAccess access() const = 0;
    // Asks for access; the answer arrives on the library's queue.
    virtual void requestAccess(std::function<void(PhotoAccess)> done) = 0;
    virtual bool albumExists(const std::string& title) const = 0;
    virtual void createAlbum(const std::string& title, std::function<void(bool ok)> done) = 0;
    // Stores a JPEG picture in the album under a new unique name.
    virtual void saveJpeg(const std::string& album, std::vector<unsigned char> jpeg,
                          std::function<void(SavedPhoto)> done) = 0;
};

class FolderPhotoLibrary final : public PhotoLibrary {
public:
    explicit FolderPhotoLibrary(std::filesystem::path root);
    ~FolderPhotoLibrary() override;

    PhotoAccess access() const override;
    void requestAccess(std::function<void(PhotoAccess)> done) override;
    bool albumExists(const std::string& title) const override;
    void createAlbum(const std::string& title, std::function<void(bool ok)> done) override;
    void saveJpeg(const std::string& album, std::vector<unsigned char> jpeg,
                  std::function<void(SavedPhoto)> done) override;

private:
    std::filesystem::path albumDir(const std::string& title) const;

    std::filesystem::path root_;
    dispatch::SerialQueue queue_;
};

}  // namespace services
