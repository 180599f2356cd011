#include "video_screen_fixture.h"

#include <QPixmap>
#include <cstdlib>

#include "kit/widgets/program_services.h"
#include "kit/widgets/program_services.h"
#include "platform/text/locale.h"
#include "support/test_env.h"
#include "video/screens/speed_v.h"

namespace videotest {

namespace {

class StandInMenu final : public ui::Screen {};

}  // namespace

VideoScreenTest::VideoScreenTest() {
    const auto* info = testing::UnitTest::GetInstance()->current_test_info();
    const std::string name = std::string(info->test_suite_name()) + "." + info->name();
    dir = testenv::freshDir(name.c_str());
    defaults = std::make_unique<store::UserDefaults>(dir / "defaults.json");
    kit::setProgramServices({defaults.get(), nullptr, nullptr, {}});
    ui::setAlertPresenter(&alerts);
    kit::setShareSheet(&shares);
    text::setCurrentLocale("en_US");
    registry.registerScene<StandInMenu>("mainMenu");
    registry.registerScene<StandInAnalysis>("analyzeSpeedV");
    video::registerVideoScenes(registry);
    window = std::make_unique<ui::MainWindow>(registry);
    window->resize(1280, 800);
    window->show();
    window->navigator()->setRootScene("mainMenu");
    settle();
}

VideoScreenTest::~VideoScreenTest() {
    window.reset();
    settle();
    ui::setAlertPresenter(nullptr);
    kit::setShareSheet(nullptr);
    kit::setProgramServices({});
    text::setCurrentLocale("");
}

void VideoScreenTest::settle() {
    for (int i = 0; i < 3; ++i) QCoreApplication::processEvents();
}

void VideoScreenTest::grab(const std::string& name) const {
    const char* out = std::getenv("SCREENSHOT_DIR");
    if (out == nullptr || *out == '\0') return;
    window->grab().save(QString::fromStdString((std::filesystem::path(out) / name).string()));
}

std::vector<std::string> VideoScreenTest::alertTitles() const {
    std::vector<std::string> titles;
    for (const auto& record : alerts.presented()) titles.push_back(record.alert.title.toStdString());
    return titles;
}

}  // namespace videotest
