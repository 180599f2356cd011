/*
 * Lays out the calibration panel and passes a tap on its big button to the delegate; it does no
 * sampling or arithmetic itself. The delegate starts the step and then drives the public label,
 * bar and button as samples come in. Those widgets exist only once viewDidLoad has run, and a tap
 * does nothing until a delegate is set.
 */
#include "distance/screens/calibrate_c.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QProgressBar>
#include <QPushButton>
#include <QVBoxLayout>

#include "platform/ui/navigator.h"

namespace distance {

calibrateC::calibrateC() {
    setWindowTitle(QStringLiteral("Calibration"));
    setAutoFillBackground(true);
}

void calibrateC::viewDidLoad() {
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(40, 16, 40, 32);
    layout->setSpacing(16);

    auto* top = new QHBoxLayout;
    auto* done = new QPushButton(QStringLiteral("Done"), this);
    connect(done, &QPushButton::clicked, this, &calibrateC::hideCalibration);
    top->addWidget(done);
    top->addStretch(1);
    layout->addLayout(top);

    calibrationText = new QLabel(
        QStringLiteral("Place the device flat on a horizontal surface, screen up, and click below."), this);
    calibrationText->setWordWrap(true);
    calibrationText->setAlignment(Qt::AlignCenter);
    QFont f = calibrationText->font();
    f.setPointSizeF(f.pointSizeF() * 1.6);
    calibrationText->setFont(f);
    layout->addWidget(calibrationText);

    calProgress = new QProgressBar(this);
    // With 50 samples to a step, each moves the bar by 20, so 25 samples stand at 500.
    calProgress->setRange(0, 1000);
    calProgress->setTextVisible(false);
    // sizePolicy() answers a copy, so it is changed and set back. The hidden bar keeps its room,
    // and the big button does not jump when the bar comes and goes.
    QSizePolicy keep = calProgress->sizePolicy();
    keep.setRetainSizeWhenHidden(true);
    calProgress->setSizePolicy(keep);
    calProgress->hide();
    layout->addWidget(calProgress);

    calibrationBtn = new QPushButton(QStringLiteral("Click here to calibrate"), this);
    calibrationBtn->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Expanding);
    calibrationBtn->setStyleSheet(QStringLiteral(
        "QPushButton { border: 2px dashed palette(mid); border-radius: 14px; font-size: 20px; }"
        "QPushButton:disabled { color: palette(mid); }"));
    connect(calibrationBtn, &QPushButton::clicked, this, &calibrateC::calibrateTapped);
    layout->addWidget(calibrationBtn, 1);

    calwarningText = new QLabel(
        QStringLiteral("Two steps: click, wait until the bar is full, turn the device half a turn on the surface and "
                       "click again. Keep it still while the bar fills."),
        this);
    calwarningText->setWordWrap(true);
    calwarningText->setAlignment(Qt::AlignCenter);
    layout->addWidget(calwarningText);
}

void calibrateC::calibrateTapped() {
    if (delegate != nullptr) delegate->calibrate();
}

// Closing does not cancel a running step, which belongs to the delegate.
void calibrateC::hideCalibration() { popSelf(); }

}  // namespace distance
