#pragma once
// The question for a movie's view angle: what it is for and what it is filled in with, a field in
// degrees, OK and Cancel. It does not block: `chosen` hears the angle when the user answers OK.
#include <QDialog>
#include <functional>

#include "video/movie_view_angle.h"

class QDoubleSpinBox;
class QLabel;

namespace video {

class ViewAngleDialog final : public QDialog {
    Q_OBJECT
public:
    ViewAngleDialog(const ViewAngleQuestion& question, QWidget* parent);

    // Shows the question over `parent`'s window; the dialog goes when answered.
    static ViewAngleDialog* ask(QWidget* parent, const ViewAngleQuestion& question,
                                std::function<void(double degrees)> chosen);

    QDoubleSpinBox* angleField() const { return field_; }
    QLabel* messageLabel() const { return message_; }

signals:
    void angleChosen(double degrees);

private:
    QDoubleSpinBox* field_ = nullptr;
    QLabel* message_ = nullptr;
};

}  // namespace video
