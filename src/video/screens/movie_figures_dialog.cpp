/*
 * Builds a dialog from one or both of two optional questions and reports the answers by signal.
 * The constructor makes a message and a number field for each question given; OK goes through
 * QDialog::accept, whose accepted signal gathers the field values into answered. Cancel emits no
 * answer. ask adds deletion on close and shows the dialog.
 */
#include "video/screens/movie_figures_dialog.h"

#include <QDialogButtonBox>
#include <QDoubleSpinBox>
#include <QFormLayout>
#include <QLabel>
#include <QVBoxLayout>

namespace video {

namespace {

QLabel* message(const std::string& text, QWidget* parent) {
    auto* label = new QLabel(QString::fromStdString(text), parent);
    label->setWordWrap(true);
    label->setMinimumWidth(420);
    return label;
}

QDoubleSpinBox* field(double low, double high, int decimals, double step, const QString& suffix, double value,
                      QWidget* parent) {
    auto* box = new QDoubleSpinBox(parent);
    // Range and decimals go before the value, since a spin box clamps and rounds what it is given
    // by its present settings: 240 set against the default maximum of 99.99 would stay 99.99.
    box->setRange(low, high);
    box->setDecimals(decimals);
    box->setSingleStep(step);
    box->setSuffix(suffix);
    box->setValue(value);
    return box;
}

}  // namespace

MovieFiguresDialog::MovieFiguresDialog(const std::optional<ViewAngleQuestion>& angle,
                                       const std::optional<CaptureRateQuestion>& rate, QWidget* parent)
    : QDialog(parent) {
    setWindowTitle(QString::fromStdString(angle ? angle->title : rate ? rate->title : std::string()));
    auto* layout = new QVBoxLayout(this);
    if (angle) {
        angleMessage_ = message(angle->message, this);
        layout->addWidget(angleMessage_);
        angleField_ = field(1, 179, 1, 0.5, QStringLiteral("\u00b0"), angle->prefill, this);
        auto* form = new QFormLayout;
        form->addRow(QStringLiteral("View angle"), angleField_);
        layout->addLayout(form);
    }
    if (rate) {
        // Asked beside the angle, it has a heading of its own.
        if (angle) layout->addWidget(new QLabel(QStringLiteral("<b>%1</b>").arg(QString::fromStdString(rate->title)), this));
        rateMessage_ = message(rate->message, this);
        layout->addWidget(rateMessage_);
        rateField_ = field(1, 100000, 2, 1, QStringLiteral(" fps"), rate->prefill, this);
        auto* form = new QFormLayout;
        form->addRow(QStringLiteral("Filmed at"), rateField_);
        layout->addLayout(form);
    }

    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, this);
    connect(buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
    layout->addWidget(buttons);
    connect(this, &QDialog::accepted, this, [this] {
        MovieFigures figures;
        // A field that was not built leaves its figure empty, so the listener can tell an unasked
        // question from an answer.
        if (angleField_) figures.viewAngle = angleField_->value();
        if (rateField_) figures.captureRate = rateField_->value();
        emit answered(figures);
    });
    QDoubleSpinBox* first = angleField_ ? angleField_ : rateField_;
    if (first) {
        first->setFocus();
        // With the text selected, typing replaces the prefilled value.
        first->selectAll();
    }
}

MovieFiguresDialog* MovieFiguresDialog::ask(QWidget* parent, const std::optional<ViewAngleQuestion>& angle,
                                            const std::optional<CaptureRateQuestion>& rate,
                                            std::function<void(const MovieFigures&)> answered) {
    auto* dialog = new MovieFiguresDialog(angle, rate, parent);
    dialog->setAttribute(Qt::WA_DeleteOnClose);
    // parent is the connection's context: it must not be null, and once it is destroyed the
    // callback is no longer called.
    connect(dialog, &MovieFiguresDialog::answered, parent, std::move(answered));
    dialog->open();
    // open returns at once; the pointer is good until the dialog closes and is deleted.
    return dialog;
}

}  // namespace video
