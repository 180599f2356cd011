#include "screen_fixture.h"

#include <QPixmap>
#include <cmath>
#include <cstdlib>
#include <filesystem>

#include "kit/widgets/program_services.h"
#include "live/screens/register_scenes.h"
#include "kit/widgets/program_services.h"
#include "platform/dispatch/main_queue.h"
#include "platform/text/locale.h"
#include "support/test_env.h"

namespace livetest {

namespace {

class StandInLiveSpeed final : public ui::Screen {
public:
    StandInLiveSpeed() { setWindowTitle(QStringLiteral("Live Speed")); }
};

}  // namespace

live::LiveResults::Handover sampleMeasurement() {
    live::LiveResults::Handover h;
    for (int i = 0; i < 20; ++i) {
        const double t = i / 30.0;
        h.resultsArray.push_back({t, 0.08 + 1.3 * t + 0.01 * std::sin(i * 1.7)});
    }
    h.regression = {1.3, 0.08, 0.00005};
    h.resultsText = "Speed \t50.4 km/h\nTime \t0.633 s\nPoints \t20\nTracking \t0.1\nFrame rate \t30.0/30 fps";
    return h;
}

ScreenTest::ScreenTest() {
    const auto* info = testing::UnitTest::GetInstance()->current_test_info();
    const std::string name = std::string(info->test_suite_name()) + "." + info->name();
    defaults = std::make_unique<store::UserDefaults>(testenv::freshDir(name.c_str()) / "defaults.json");
    kit::setProgramServices({defaults.get(), nullptr, nullptr, {}});
    ui::setAlertPresenter(&alerts);
    kit::setShareSheet(&shares);
    text::setCurrentLocale("en_US");
    registry.registerScene<StandInLiveSpeed>("LiveSpeed");
    live::registerLiveSetupAndResultScenes(registry);
    window = std::make_unique<ui::MainWindow>(registry);
    window->show();
    window->navigator()->setRootScene("LiveSpeed");
    settle();
}

ScreenTest::~ScreenTest() {
    window.reset();
    settle();
    kit::setShareSheet(nullptr);
    ui::setAlertPresenter(nullptr);
    kit::setProgramServices({});
    text::setCurrentLocale("");
}

void ScreenTest::settle() {
    for (int i = 0; i < 3; ++i) QCoreApplication::processEvents();
}

void ScreenTest::grab(const std::string& name) const {
    const char* dir = std::getenv("SCREENSHOT_DIR");
    if (dir == nullptr || *dir == '\0') return;
    window->grab().save(QString::fromStdString((std::filesystem::path(dir) / name).string()));
}

}  // namespace livetest
