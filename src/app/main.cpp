#include <QApplication>
#include <QLabel>
#include <QVBoxLayout>

#include "platform/core/log.h"
#include "platform/dispatch/main_queue.h"
#include "platform/dispatch/qt_main_queue.h"
#include "platform/ui/main_window.h"
#include "platform/ui/navigator.h"
#include "platform/ui/qt_alert_presenter.h"
#include "platform/ui/screen.h"

namespace {

// Stands at the bottom of the stack until the main menu exists.
class PlaceholderMenu final : public ui::Screen {
protected:
    void viewDidLoad() override {
        auto* label = new QLabel(QStringLiteral("Quorvex\n\nThe main menu is not built yet."));
        label->setAlignment(Qt::AlignCenter);
        QFont f = label->font();
        f.setPixelSize(24);
        label->setFont(f);
        auto* layout = new QVBoxLayout(this);
        layout->addWidget(label);
    }
    void viewWillAppear() override { navigator()->setNavigationBarHidden(true); }
};

}  // namespace

int main(int argc, char** argv) {
    QApplication app(argc, argv);
    QApplication::setApplicationName("Quorvex");
    qlog::line("Quorvex starting");

    dispatch::QtMainQueue mainQueue;
    dispatch::setMainQueue(&mainQueue);
    ui::QtAlertPresenter alertPresenter;
    ui::setAlertPresenter(&alertPresenter);

    int status = 0;
    {
        ui::MainWindow window;
        if (ui::SceneRegistry::shared().isRegistered("mainMenu")) window.navigator()->setRootScene("mainMenu");
        else window.navigator()->setRoot(new PlaceholderMenu);
        window.show();
        status = app.exec();
    }
    ui::setAlertPresenter(nullptr);
    dispatch::setMainQueue(nullptr);
    return status;
}
