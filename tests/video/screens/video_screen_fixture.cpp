#include "video_screen_fixture.h"

#include "video/screens/speed_v.h"

namespace videotest {

namespace {

class StandInMenu final : public ui::Screen {};

}  // namespace

VideoScreenTest::VideoScreenTest() {
    registry.registerScene<StandInMenu>("mainMenu");
    registry.registerScene<StandInAnalysis>("analyzeSpeedV");
    video::registerVideoScenes(registry);
    openWindow("mainMenu", {1280, 800});
}

std::vector<std::string> VideoScreenTest::alertTitles() const {
    std::vector<std::string> titles;
    for (const auto& record : alerts.presented()) titles.push_back(record.alert.title.toStdString());
    return titles;
}

}  // namespace videotest
