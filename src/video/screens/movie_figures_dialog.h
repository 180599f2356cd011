#pragma once
// The questions for what belongs to a movie: its view angle and the frame rate it was filmed at,
// each with what it is for and what it is filled in with, a field, OK and Cancel. The import asks
// both at once, the analysis screen one at a time. It does not block: `answered` hears the figures
// asked for when the user answers OK.
#include <QDialog>
#include <functional>
#include <optional>

#include "video/movie_capture_rate.h"
#include "video/movie_view_angle.h"

class QDoubleSpinBox;
class QLabel;

namespace video {

struct MovieFigures {
    std::optional<double> viewAngle;    // degrees, when asked
    std::optional<double> captureRate;  // frames a second, when asked
};

class MovieFiguresDialog final : public QDialog {
    Q_OBJECT
public:
    MovieFiguresDialog(const std::optional<ViewAngleQuestion>& angle, const std::optional<CaptureRateQuestion>& rate,
                       QWidget* parent);

    // Shows the questions over `parent`'s window; the dialog goes when answered.
    static MovieFiguresDialog* ask(QWidget* parent, const std::optional<ViewAngleQuestion>& angle,
                                   const std::optional<CaptureRateQuestion>& rate,
                                   std::function<void(const MovieFigures&)> answered);

    // Null for a question not asked.
    QDoubleSpinBox* angleField() const { return angleField_; }
    QLabel* messageLabel() const { return angleMessage_; }
    QDoubleSpinBox* rateField() const { return rateField_; }
    QLabel* rateMessageLabel() const { return rateMessage_; }

signals:
    void answered(const video::MovieFigures& figures);

private:
    QDoubleSpinBox* angleField_ = nullptr;
    QLabel* angleMessage_ = nullptr;
    QDoubleSpinBox* rateField_ = nullptr;
    QLabel* rateMessage_ = nullptr;
};

}  // namespace video
