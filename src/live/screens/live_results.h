#pragma once
// The Live Speed results: the last measurement's result text, its track as a graph with the
// fitted line, and the speed log, which can be exported in the chosen format or deleted.
#include <QPointer>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "kit/widgets/results_screen.h"
#include "live/handovers.h"
#include "live/live_log_reader.h"
#include "platform/ui/screen.h"

class QLabel;
class QPlainTextEdit;
class QPushButton;
class QTextEdit;

namespace live {

class LiveResults final : public kit::ResultsScreen {
    Q_OBJECT
public:
    // Set by the Live Speed screen before the transition, by copy: the track's points, the result
    // text, the fit and the knee (which this screen does not use).
    using Handover = LiveResultsHandover;
    LiveResults();
    void setHandover(const Handover& h);

    QPointer<QWidget> graphView;
    QPointer<QLabel> speedGraph;
    QPointer<QTextEdit> resultsTextView;
    QPointer<QPlainTextEdit> logView;
    QPointer<QPushButton> shareBtn, clearBtn, formatBtn, infoBtn;

    const std::vector<LiveLogRecord>& logArray() const { return logArray_; }
    bool drawGraph() const { return drawGraph_; }

    // Writes the log in the chosen format to the temporary folder and shares it.
    void shareResults();
    // Asks, then deletes the stored log (this screen keeps showing what it loaded).
    void clearResults();
    void showInfo();
    // Opens the export-format screen.
    void showFormat();


protected:
    void viewDidLoad() override;
    void viewWillAppear() override;

private:
    void resized(bool idiomChanged) override;
    void layoutViews();
    void buildResults();  // the styled result text and the graph: first layout pass, then as the window resizes

    Handover handover_;
    bool drawGraph_ = false;
    std::vector<LiveLogRecord> logArray_;
};

}  // namespace live
