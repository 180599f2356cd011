/*
 * Swaps the program-wide services for recording or per-test ones in the constructor and withdraws
 * them in the destructor. Those services are handed out as pointers to the fixture's own members,
 * so they must be withdrawn before the members are destroyed.
 */
#include "window_test.h"

#include <QCoreApplication>
#include <QPixmap>
#include <cstdlib>

#include "kit/widgets/program_services.h"
#include "platform/text/locale.h"
#include "support/test_env.h"

namespace testenv {

WindowTest::WindowTest(std::function<double()> wallClock) {
    const auto* info = testing::UnitTest::GetInstance()->current_test_info();
    dir = freshDir((std::string(info->test_suite_name()) + "." + info->name()).c_str());
    defaults = std::make_unique<store::UserDefaults>(dir / "defaults.json");
    kit::setProgramServices({defaults.get(), nullptr, nullptr, std::move(wallClock)});
    ui::setAlertPresenter(&alerts);
    kit::setShareSheet(&shares);
    text::setCurrentLocale("en_US");
}

WindowTest::~WindowTest() {
    closeWindow();
    kit::setShareSheet(nullptr);
    ui::setAlertPresenter(nullptr);
    kit::setProgramServices({});
    text::setCurrentLocale("");
}

void WindowTest::openWindow(const std::string& rootScene, QSize size) {
    window = std::make_unique<ui::MainWindow>(registry);
    // The default QSize is invalid (-1 x -1), which leaves the window at its own size.
    if (size.isValid()) window->resize(size);
    window->show();
    window->navigator()->setRootScene(rootScene);
    settle();
}

void WindowTest::closeWindow() {
    // Does nothing when no window is open, so the destructor's call is harmless after a fixture's
    // own.
    if (!window) return;
    window.reset();
    settle();
}

void WindowTest::settle() {
    // Several rounds, because handling one event can post another that a single pass may leave
    // waiting.
    for (int i = 0; i < 3; ++i) QCoreApplication::processEvents();
}

void WindowTest::grab(const std::string& name) const {
    const char* out = std::getenv("SCREENSHOT_DIR");
    if (out == nullptr || *out == '\0') return;
    window->grab().save(QString::fromStdString((std::filesystem::path(out) / name).string()));
}

}  // namespace testenv
