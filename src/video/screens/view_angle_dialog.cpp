/*
 * Asks for a view angle and reports the answer through a signal. OK accepts the dialog, acceptance
 * emits angleChosen with the field's value, and ask() connects that signal to the caller's
 * function. Cancel emits nothing, so the caller hears only of an answer.
 */
#include "video/screens/view_angle_dialog.h"

#include <QDialogButtonBox>
#include <QDoubleSpinBox>
#include <QFormLayout>
#include <QLabel>
#include <QVBoxLayout>

namespace video {

ViewAngleDialog::ViewAngleDialog(const ViewAngleQuestion& question, QWidget* parent) : QDialog(parent) {
    setWindowTitle(QString::fromStdString(question.title));
    auto* layout = new QVBoxLayout(this);
    message_ = new QLabel(QString::fromStdString(question.message), this);
    message_->setWordWrap(true);
    message_->setMinimumWidth(420);
    layout->addWidget(message_);

    field_ = new QDoubleSpinBox(this);
    // Must precede setValue, which limits the value to the current range. The default upper limit
    // of 99.99 would cut a prefill of 120, while with this range a prefill of 0 shows as 1.0.
    field_->setRange(1, 179);
    field_->setDecimals(1);
    field_->setSingleStep(0.5);
    field_->setSuffix(QStringLiteral("\u00b0"));
    field_->setValue(question.prefill);
    auto* form = new QFormLayout;
    form->addRow(QStringLiteral("View angle"), field_);
    layout->addLayout(form);

    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, this);
    connect(buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
    layout->addWidget(buttons);
    connect(this, &QDialog::accepted, this, [this] { emit angleChosen(field_->value()); });
    field_->setFocus();
    field_->selectAll();
}

ViewAngleDialog* ViewAngleDialog::ask(QWidget* parent, const ViewAngleQuestion& question,
                                      std::function<void(double degrees)> chosen) {
    auto* dialog = new ViewAngleDialog(question, parent);
    dialog->setAttribute(Qt::WA_DeleteOnClose);
    // With the parent as context, the connection ends when the parent is destroyed. The parent
    // must therefore not be null.
    connect(dialog, &ViewAngleDialog::angleChosen, parent, std::move(chosen));
    dialog->open();
    // The dialog deletes itself once closed, so this pointer is good only until the user answers.
    return dialog;
}

}  // namespace video
