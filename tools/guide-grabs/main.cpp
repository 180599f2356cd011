// Takes the pictures the guide pages show, from the program's own screens on the demo clip (Live Speed, and
// Divad E on two screens linked inside the program):
//   QT_QPA_PLATFORM=offscreen XDG_CONFIG_HOME=<empty folder> quorvex-guide-grabs <output folder> [<check folder>]
// With a check folder it also grabs the help menu, the guide list and every guide page at full size
// there, to read them as the program shows them.
// It uses the user defaults of that configuration folder (a distance of 20 m is set there), so
// point XDG_CONFIG_HOME at a folder of its own.
#include <QApplication>
#include <QDir>
#include <QImage>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QSlider>
#include <QTimer>
#include <chrono>
#include <cstdio>
#include <functional>

#include "app/shell/storyboard.h"
#include "help/screens/guide.h"
#include "help/screens/guide_list.h"
#include "help/screens/info_dialog.h"
#include "help/screens/register_scenes.h"
#include "kit/widgets/program_services.h"
#include "kit/dist_dict.h"
#include "live/screens/live_speed.h"
#include "live/screens/register_scenes.h"
#include "meters/screens/register_scenes.h"
#include "meters/screens/setup_speed_r.h"
#include "meters/screens/speed_m.h"
#include "meters/screens/speed_r.h"
#include "meters/speed_m_set.h"
#include "platform/dispatch/clock.h"
#include "platform/net/virtual_peer_links.h"
#include "platform/dispatch/qt_main_queue.h"
#include "platform/net/http_client.h"
#include "platform/services/desktop_services.h"
#include "platform/store/user_defaults.h"
#include "platform/ui/alert.h"
#include "platform/ui/main_window.h"
#include "platform/ui/navigation_bar.h"
#include "platform/ui/controls/segmented_control.h"
#include "platform/ui/navigator.h"
#include "platform/ui/scene_registry.h"

namespace {

class StderrAlerts final : public ui::AlertPresenter {
public:
    void present(QWidget*, ui::Alert alert) override {
        std::fprintf(stderr, "guide-grabs: alert: %s\n", alert.title.toUtf8().constData());
    }
};

// Runs the event loop until `done` or the limit (seconds).
bool waitFor(const std::function<bool()>& done, double limit) {
    const auto end = std::chrono::steady_clock::now() + std::chrono::duration<double>(limit);
    while (!done() && std::chrono::steady_clock::now() < end) QApplication::processEvents(QEventLoop::AllEvents, 20);
    return done();
}

void pause(double seconds) {
    waitFor([] { return false; }, seconds);
}

bool save(QWidget* widget, const QString& folder, const QString& name, int width) {
    QImage picture = widget->grab().toImage().scaledToWidth(width, Qt::SmoothTransformation);
    // A palette of 256 colours keeps the pictures small enough to build into the program.
    picture = picture.convertToFormat(QImage::Format_Indexed8, Qt::DiffuseDither | Qt::AutoColor);
    const QString path = folder + "/" + name;
    const bool ok = picture.save(path, "PNG", 9);
    std::fprintf(stderr, "guide-grabs: %s %s\n", ok ? "wrote" : "could not write", path.toUtf8().constData());
    return ok;
}

// Duroz I on the demo clip: ready, a result, its results screen and its settings.
bool grabSpeedM(ui::MainWindow& window, const QString& folder) {
    ui::Navigator* nav = window.navigator();
    store::UserDefaults& defaults = store::UserDefaults::standard();
    defaults.set("speedtMinfo", store::Value(1));  // the first-visit notice is read
    // The demo ball is small and slow for Duroz I's blocks: the sensitivity is raised, as its help says.
    meters::SpeedMSet set;
    set.sensitivity = 0.95f;
    set.saveSnap = true;
    defaults.set(meters::kSetupSpeedMKey, store::Value(meters::speedMSetRecord(set)));
    auto* meter = qobject_cast<meters::speedM*>(nav->showScene("speedM", nav->top()));
    if (meter == nullptr) {
        std::fprintf(stderr, "guide-grabs: no Duroz I screen\n");
        return false;
    }
    pause(2.0);
    save(&window, folder, "speedm_ready.png", 640);
    bool gotResult = false;
    meter->setResultObserver([&](const meters::SpeedMResult&) { gotResult = true; });
    meter->startTracking();
    const bool measured = waitFor([&] { return gotResult; }, 30);
    if (!measured) {
        std::fprintf(stderr, "guide-grabs: no Duroz I result from the demo clip\n");
    } else {
        pause(0.3);
        save(&window, folder, "speedm_result.png", 640);
        meter->showResults();
        pause(1.0);
        save(&window, folder, "speedm_results.png", 640);
        nav->pop();
        pause(0.5);
    }
    meter->showSetup();
    pause(1.0);
    save(&window, folder, "speedm_setup.png", 640);
    nav->popToRoot();
    pause(0.5);
    return measured;
}

// The help menu, the guide list and each page as the program shows them, at full size.
void grabHelp(ui::MainWindow& window, const QString& folder) {
    ui::Navigator* nav = window.navigator();
    auto* menu = qobject_cast<help::guide*>(nav->showScene("guide", nav->top()));
    if (menu == nullptr) return;
    pause(0.3);
    save(&window, folder, "guide.png", window.width());
    menu->rowTouched(0);
    pause(0.3);
    save(&window, folder, "guide_list.png", window.width());
    auto* list = qobject_cast<help::GuideList*>(nav->top());
    const int pages = list != nullptr ? static_cast<int>(list->tableArray().size()) : 0;
    for (int row = 0; row < pages; ++row) {
        list->rowTouched(row);
        pause(0.3);
        save(&window, folder, QString::fromStdString(list->tableArray()[static_cast<size_t>(row)].link) + ".png",
             window.width());
        nav->pop();
        pause(0.2);
    }
    nav->pop();
    pause(0.2);
    menu->rowTouched(1);
    pause(0.3);
    save(&window, folder, "QA.png", window.width());
    nav->popToRoot();
    pause(0.2);

    // The help overlay over the root screen, with its text and with its language picker.
    help::infoDialog overlay(window.size() - QSize(0, ui::NavigationBar::barHeight),
                             QStringLiteral("The distance is the one setting you must make.\nMeasure it square to the "
                                            "object's path, from the camera to the line the object follows.\n")
                                 .repeated(3),
                             QStringLiteral("Distance"), false, nav->top());
    overlay.show();
    pause(0.2);
    save(&window, folder, "overlay.png", window.width());
    overlay.showLang();
    pause(0.2);
    save(&window, folder, "overlay_picker.png", window.width());
}

// Divad E on two devices of one machine, each a screen with its own demo camera, linked through
// a network inside this program: the roles chosen, the clocks synchronised, one crossing timed.
// The second device starts its camera a second after the first, so the demo object reaches its
// band about a second later.
bool grabDivadE(const QString& folder) {
    net::VirtualNetwork network(dispatch::monotonicNow);
    QTimer delivery;
    QObject::connect(&delivery, &QTimer::timeout, [&network] { network.deliver(dispatch::monotonicNow()); });
    delivery.start(2);
    auto sameClock = [](double t) { return t; };

    struct Device {
        std::unique_ptr<ui::Navigator> navigator;
        meters::speedR* screen = nullptr;
    };
    auto open = [&](const std::string& name) {
        auto s = meters::speedR::programServices();
        s.session.linkFactory = network.factory(name, sameClock);
        s.session.trigger = nullptr;  // each device its own trigger
        s.cameraAccess = nullptr;
        Device d;
        d.navigator = std::make_unique<ui::Navigator>(ui::SceneRegistry::shared());
        d.navigator->resize(ui::MainWindow::defaultSize);
        d.navigator->setRoot(new ui::Screen);
        d.screen = new meters::speedR(s);
        d.navigator->push(d.screen);
        d.navigator->show();
        // The demo object passes the band in a few frames; the trigger needs a higher setting than
        // the one it starts with to see it.
        d.screen->sensSlider()->setValue(d.screen->sensSlider()->maximum() * 95 / 100);
        return d;
    };
    auto choose = [](ui::SegmentedControl* control, int segment) {
        control->setSelectedSegmentIndex(segment);
        emit control->valueChanged(segment);
    };

    Device sender = open("start");
    pause(1.0);
    Device meter = open("finish");
    sender.screen->showSetup();
    pause(0.2);
    choose(sender.screen->setRemote()->startModeBar, static_cast<int>(meters::TimingMode::startSender));
    pause(0.5);

    meter.screen->showSetup();
    pause(0.2);
    meters::setupSpeedR* setup = meter.screen->setRemote();
    choose(setup->startModeBar, static_cast<int>(meters::TimingMode::diravErovi));
    if (!waitFor([&] { return setup->syncBtn->isEnabled(); }, 10)) {
        std::fprintf(stderr, "guide-grabs: the Start Sender was not found\n");
        return false;
    }
    setup->distField->setText(QStringLiteral("20"));
    choose(setup->speedUnitBtn, 1);
    setup->syncBtn->click();
    if (!waitFor([&] { return setup->syncText->text().startsWith("Ready to run"); }, 30)) {
        std::fprintf(stderr, "guide-grabs: the clocks were not synchronised\n");
        return false;
    }
    pause(0.2);
    save(meter.navigator.get(), folder, "speedR_setup.png", 640);
    setup->goBack();
    pause(0.5);
    save(sender.navigator.get(), folder, "speedR_sender.png", 640);

    bool gotResult = false;
    meter.screen->setResultObserver([&](const meters::TimingResult&) { gotResult = true; });
    meter.screen->startTracking();
    if (!waitFor([&] { return gotResult; }, 30)) {
        std::fprintf(stderr, "guide-grabs: no result from the demo clips\n");
        return false;
    }
    pause(0.3);
    save(meter.navigator.get(), folder, "speedR_result.png", 640);
    save(sender.navigator.get(), folder, "speedR_received.png", 640);
    for (Device* d : {&meter, &sender}) d->screen->goBack();
    pause(0.3);
    return true;
}

}  // namespace

int main(int argc, char** argv) {
    QApplication app(argc, argv);
    if (argc != 2 && argc != 3) {
        std::fprintf(stderr, "usage: quorvex-guide-grabs OUTPUT-FOLDER [CHECK-FOLDER]\n");
        return 2;
    }
    const QString out = QString::fromLocal8Bit(argv[1]);
    QDir().mkpath(out);
    const QString check = argc == 3 ? QString::fromLocal8Bit(argv[2]) : QString();
    if (!check.isEmpty()) QDir().mkpath(check);

    dispatch::QtMainQueue mainQueue;
    dispatch::setMainQueue(&mainQueue);
    StderrAlerts alerts;
    ui::setAlertPresenter(&alerts);
    app::declareStoryboard(ui::SceneRegistry::shared());
    live::registerLiveSpeed(ui::SceneRegistry::shared());
    live::registerLiveSetupAndResultScenes(ui::SceneRegistry::shared());
    help::registerHelpScenes(ui::SceneRegistry::shared());
    meters::registerSpeedRScenes(ui::SceneRegistry::shared());
    meters::registerSpeedM(ui::SceneRegistry::shared());
    meters::registerSpeedMScenes(ui::SceneRegistry::shared());

    int status = 0;
    {
        net::HttpClient http(mainQueue);
        services::RecordingUrlOpener opener;
        store::UserDefaults& defaults = store::UserDefaults::standard();
        defaults.set(kit::kDistDictKey, kit::distDictText("20", "0", 0));
        defaults.set("runno", store::Value(10));
        kit::setProgramServices({&defaults, &http, &opener, [] { return 1.8e9; }});

        ui::MainWindow window;
        window.resize(ui::MainWindow::defaultSize);
        window.show();
        ui::Navigator* nav = window.navigator();
        nav->setRoot(new ui::Screen);
        auto* live = qobject_cast<live::LiveSpeed*>(nav->showScene("LiveSpeed", nav->top()));
        if (live == nullptr) {
            std::fprintf(stderr, "guide-grabs: no Live Speed screen\n");
            return 1;
        }
        pause(2.0);
        save(&window, out, "live_ready.png", 640);

        bool gotResult = false;
        live->setResultObserver([&](const live::LiveSpeed::Result&) { gotResult = true; });
        live->startTracking();
        if (!waitFor([&] { return gotResult; }, 30)) {
            std::fprintf(stderr, "guide-grabs: no result from the demo clip\n");
            status = 1;
        } else {
            pause(0.3);
            save(&window, out, "live_result.png", 640);
            live->showResults();
            pause(1.0);
            save(&window, out, "live_results.png", 640);
            nav->pop();
            pause(0.5);
        }
        live->showSetup();
        pause(1.0);
        save(&window, out, "live_setup.png", 640);
        nav->popToRoot();
        pause(0.5);
        if (!grabDivadE(out)) status = 1;
        pause(0.5);
        nav->popToRoot();
        if (!grabSpeedM(window, out)) status = 1;
        if (!check.isEmpty()) grabHelp(window, check);
        kit::setProgramServices({});
    }
    ui::setAlertPresenter(nullptr);
    dispatch::setMainQueue(nullptr);
    return status;
}
