#pragma once
// What the two Duroz I results screens share: the last measurement's result text, its track as a
// graph with the fitted line and the axis values, the speed log newest first, the clear-log
// confirmation and the buttons. The two differ in their export, their mail and their rules for
// the log (results_speed_m.h, results_m.h).
#include <QPointer>
#include <optional>
#include <string>
#include <vector>

#include "kit/setup_csv_record.h"
#include "kit/widgets/results_screen.h"
#include "meters/speed_m_session.h"

class QLabel;
class QPlainTextEdit;
class QPushButton;
class QTextEdit;

namespace meters {

class SpeedLogResults : public kit::ResultsScreen {
    Q_OBJECT
public:
    using Handover = SpeedMResultsHandover;  // copies of the last measurement's points
    void setHandover(const Handover& h) { handover_ = h; }
    const Handover& handover() const { return handover_; }

    QPointer<QWidget> graphView;
    QPointer<QLabel> speedGraph;
    QPointer<QTextEdit> resultsTextView;
    QPointer<QPlainTextEdit> logView;
    QPointer<QPushButton> shareBtn, clearBtn, mailBtn, infoBtn;

    virtual void shareResults() = 0;
    // Asks, then deletes the stored log.
    void clearResults();
    void showInfo();

protected:
    // `withMail`: the screen has a mail button. `confirmTitle`: the clear confirmation's action.
    SpeedLogResults(bool withMail, QString confirmTitle);
    void viewDidLoad() override;
    void viewWillAppear() override;
    void resized(bool idiomChanged) override;
    // The stored log's lines as this screen reads them; none when it shows nothing of it.
    virtual std::optional<std::vector<std::string>> logLines() const = 0;
    virtual void sendEmail() {}
    // The export format: the stored record, else the locale's.
    kit::CsvFormat exportFormat() const;
    // Lays out and draws text, graph and log view: at every layout pass.
    void rebuild();

private:
    void layoutViews();
    void drawGraph();

    Handover handover_;
    bool withMail_;
    QString confirmTitle_;
};

}  // namespace meters
