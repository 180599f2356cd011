#pragma once
// A main window with Duroz I's settings, results and size screens registered over a stand-in
// Duroz I screen that records what its settings screen asks of it; fresh records, recorded
// alerts, shares, mail, speech and album, and the locale pinned.
#include <string>
#include <vector>

#include "meters/speed_m_handovers.h"
#include "platform/services/desktop_services.h"
#include "platform/services/photo_library.h"
#include "platform/services/speaker.h"
#include "support/window_test.h"

namespace meterstest {

// Counts its answers to access requests and albums made; access as set.
class FakePhotos final : public services::PhotoLibrary {
public:
    services::PhotoAccess access() const override { return granted; }
    void requestAccess(std::function<void(services::PhotoAccess)> done) override {
        ++requests;
        done(answer);
    }
    bool albumExists(const std::string& title) const override {
        for (const auto& a : albums)
            if (a == title) return true;
        return false;
    }
    void createAlbum(const std::string& title, std::function<void(bool)> done) override {
        albums.push_back(title);
        done(true);
    }
    void saveJpeg(const std::string&, std::vector<unsigned char>, std::function<void(services::SavedPhoto)> done) override {
        done({});
    }
    services::PhotoAccess granted = services::PhotoAccess::authorized;
    services::PhotoAccess answer = services::PhotoAccess::authorized;
    int requests = 0;
    std::vector<std::string> albums;
};

class SpeedMScreenTest : public testenv::WindowTest, public meters::remoteCamDelegate {
protected:
    SpeedMScreenTest();
    ~SpeedMScreenTest() override;

    void connectCam() override { calls.push_back("connectCam"); }
    void tearDownMultipeer() override { calls.push_back("tearDownMultipeer"); }
    void fromSetUp() override { calls.push_back("fromSetUp"); }
    void setFPS(bool slow) override { calls.push_back(slow ? "setFPS slow" : "setFPS 30"); }

    std::vector<std::string> calls;
    services::RecordingMailComposer mail;
    services::RecordingSpeaker speaker;
    FakePhotos photos;
};

}  // namespace meterstest
