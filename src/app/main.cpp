#include <QApplication>
#include <QLabel>
#include <QMainWindow>

#include "platform/core/log.h"

int main(int argc, char** argv) {
    QApplication app(argc, argv);
    QApplication::setApplicationName("Quorvex");
    qlog::line("Quorvex starting");

    QMainWindow window;
    window.setWindowTitle("Quorvex");
    auto* label = new QLabel("Quorvex\n\nThe main menu is not built yet.");
    label->setAlignment(Qt::AlignCenter);
    window.setCentralWidget(label);
    window.resize(1280, 800);
    window.show();
    return app.exec();
}
