#pragma once
// The video mode's results: the distance travelled or the speed over the tracking time as a graph,
// the result text, and the export of the text and the tracked points through the share sheet.
#include <QPointer>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "kit/widgets/results_screen.h"
#include "kit/widgets/controller_kit.h"
#include "platform/ui/screen.h"
#include "video/results_handover.h"
#include "video/results_v_graph.h"
#include "video/results_v_text.h"

class QLabel;
class QPushButton;
class QTextEdit;

namespace ui {
class SegmentedControl;
}

namespace video {

class resultsV final : public kit::ResultsScreen {
    Q_OBJECT
public:
    using Handover = video::ResultsVHandover;
    resultsV();
    void setHandover(const Handover& h) { handover_ = h; }

    // Outlets.
    QPointer<QTextEdit> resultsText;
    QPointer<QLabel> speedGraph, graphAxis;
    QPointer<QWidget> graphView;
    QPointer<ui::SegmentedControl> graphBtn;  // 0 distance, 1 speed
    QPointer<QPushButton> exportBtn, closeBtn;

    // The axis picture, the graph and the result text for the chosen graph.
    void drawGraph();
    // Writes the text and the tracked points in the export format and shares the file.
    void exportResults();
    void closeVC();

    const std::string& shareText() const { return shareText_; }
    const ResultsGraph& graph() const { return graph_; }

protected:
    void viewDidLoad() override;
    void viewWillAppear() override;

private:
    void resized(bool idiomChanged) override;
    void layoutViews();

    kit::controllerKit kit_;
    Handover handover_;
    std::string shareText_;
    std::vector<ResultLine> lines_;
    ResultsGraph graph_;
};

}  // namespace video
