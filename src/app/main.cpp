/*
 * Sets up the program, runs the Qt event loop and takes the shared parts down in the opposite
 * order. The queue and the alert presenter are installed first, then the scenes are registered and
 * the save listener and services set. Only then does the window get its root scene, since the
 * menu's launch logic relies on all of these. After the loop, services, listener, presenter and
 * queue are removed before the locals they refer to are destroyed.
 */
#include <QApplication>
#include <chrono>

#include "app/launch/records_notices.h"
#include "app/shell/app_delegate.h"
#include "app/shell/main_menu.h"
#include "app/shell/storyboard.h"
#include "distance/screens/register_scenes.h"
#include "help/screens/register_scenes.h"
#include "kit/widgets/program_services.h"
#include "live/screens/live_speed.h"
#include "live/screens/register_scenes.h"
#include "meters/screens/register_scenes.h"
#include "meters/screens/remote_cam.h"
#include "meters/screens/speed_r.h"
#include "meters/screens/speed_m.h"
#include "platform/core/log.h"
#include "platform/dispatch/main_queue.h"
#include "platform/dispatch/qt_main_queue.h"
#include "platform/net/http_client.h"
#include "platform/services/desktop_services.h"
#include "platform/services/idle_inhibitor.h"
#include "platform/store/user_defaults.h"
#include "platform/ui/main_window.h"
#include "platform/ui/navigator.h"
#include "platform/ui/qt_alert_presenter.h"
#include "platform/ui/scene_registry.h"
#include "video/screens/speed_v.h"

int main(int argc, char** argv) {
    QApplication app(argc, argv);
    QApplication::setApplicationName("Quorvex");
    qlog::line("Quorvex starting");

    dispatch::QtMainQueue mainQueue;
    dispatch::setMainQueue(&mainQueue);
    ui::QtAlertPresenter alertPresenter;
    ui::setAlertPresenter(&alertPresenter);

    app::declareStoryboard(ui::SceneRegistry::shared());
    live::registerLiveSpeed(ui::SceneRegistry::shared());
    live::registerLiveSetupAndResultScenes(ui::SceneRegistry::shared());
    help::registerHelpScenes(ui::SceneRegistry::shared());
    meters::registerRemoteCam(ui::SceneRegistry::shared());
    meters::registerSpeedRScenes(ui::SceneRegistry::shared());
    meters::registerSpeedM(ui::SceneRegistry::shared());
    meters::registerSpeedMScenes(ui::SceneRegistry::shared());
    video::registerVideoScenes(ui::SceneRegistry::shared());
    distance::registerDistanceScenes(ui::SceneRegistry::shared());

    // A change the disk refuses is said on screen, whichever screen made it.
    app::SaveFailureNotices saveNotices;
    store::UserDefaults::standard().setSaveListener([&saveNotices](const store::SaveResult& result) {
        // Posted so that saveNotices is touched and the alert shown on the main queue, wherever
        // the save ran. The result is copied because the reference may be gone by the time the
        // block runs.
        dispatch::mainQueue().post([&saveNotices, result] {
            if (const auto notice = saveNotices.after(result)) app::presentRecordsNotice(nullptr, *notice);
        });
    });

    int status = 0;
    {
        // Declared before the window and so destroyed after it: screens may hold references to the
        // client, as the menu's version check does.
        net::HttpClient http(mainQueue);
        services::DesktopUrlOpener urlOpener;
        kit::setProgramServices({&store::UserDefaults::standard(), &http, &urlOpener, [] {
                                     return std::chrono::duration<double>(
                                                std::chrono::system_clock::now().time_since_epoch())
                                         .count();
                                 }});
        services::ScreenSaverInhibitor idle;
        app::AppDelegate delegate(idle);

        app::registerMainMenu(ui::SceneRegistry::shared());
        ui::MainWindow window;
        delegate.window = &window;
        window.navigator()->setRootScene("mainMenu");
        window.show();
        delegate.didFinishLaunching();
        status = app.exec();
        // aboutToQuit has normally called this already; a second call just sets the same value
        // again.
        delegate.willTerminate();
        kit::setProgramServices({});
    }
    // The listener refers to the local saveNotices and posts to the main queue, so it must be
    // removed before either goes.
    store::UserDefaults::standard().setSaveListener({});
    ui::setAlertPresenter(nullptr);
    dispatch::setMainQueue(nullptr);
    return status;
}
