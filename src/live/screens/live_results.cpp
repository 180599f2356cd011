/*
 * Shows the measurement handed over by the Live Speed screen together with the stored speed log,
 * and exports or clears that log. viewDidLoad makes the widgets and loads the log once, while the
 * result text and the graph wait for resized, because the graph is drawn to the label's laid-out
 * size. The handover therefore has to be set before that first resize. After it, drawGraph_ is
 * true and a resize rebuilds only when the idiom changed or the graph no longer fits its label.
 */
#include "live/screens/live_results.h"

#include <algorithm>

#include <QLabel>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QResizeEvent>
#include <QTextCursor>
#include <QTextEdit>

#include "kit/widgets/controller_kit.h"
#include "live/live_log.h"
#include "live/results_csv.h"
#include "kit/widgets/results_export.h"
#include "kit/widgets/program_services.h"
#include "live/screens/speed_graph.h"
#include "platform/store/app_paths.h"
#include "platform/store/entry_log.h"
#include "platform/store/user_defaults.h"
#include "platform/text/locale.h"
#include "platform/ui/main_window.h"
#include "platform/ui/navigator.h"

namespace live {

LiveResults::LiveResults() = default;

void LiveResults::setHandover(const Handover& h) { handover_ = h; }

void LiveResults::viewDidLoad() {
    readIdiom();

    const Page page = makeResultsPage();
    resultsTextView = page.text;
    logView = page.log;
    graphView = page.graph;
    speedGraph = page.picture;
    QFont logFont = logView->font();
    // With ipad_ 0 the log is set in 12 pixels, with 1 in 16. resized repeats this when the idiom
    // changes.
    logFont.setPixelSize(12 + 4 * ipad_);
    logView->setFont(logFont);

    auto button = [this](const QString& title, void (LiveResults::*action)()) {
        auto* b = new QPushButton(title, this);
        connect(b, &QPushButton::clicked, this, action);
        return b;
    };
    shareBtn = button(QStringLiteral("Share log"), &LiveResults::shareResults);
    clearBtn = button(QStringLiteral("Clear log"), &LiveResults::clearResults);
    formatBtn = button(QStringLiteral("Export format"), &LiveResults::showFormat);
    infoBtn = button(QStringLiteral("i"), &LiveResults::showInfo);

    // The log: entries oldest first as stored, shown newest first.
    logArray_ = loadLiveLog(kit::programDefaults());
    logView->setPlainText(QString::fromStdString(logViewText(logArray_, text::usesDecimalComma())));
    layoutViews();
}

void LiveResults::viewWillAppear() {
    if (navigator() != nullptr) navigator()->setNavigationBarHidden(false);
}

void LiveResults::resized(bool idiomChanged) {
    // The text's sizes and the graph follow the window, so the graph is never cut to a corner of
    // the picture drawn for the first size.
    if (idiomChanged) {
        QFont logFont = logView->font();
        logFont.setPixelSize(12 + 4 * ipad_);
        logView->setFont(logFont);
    }
    layoutViews();
    const QPixmap graph = speedGraph->pixmap();
    // deviceIndependentSize divides out the pixel ratio, so 600 by 400 pixels at ratio 2 fit a
    // label of 300 by 200. A null pixmap counts as fitting; without that, a measurement with no
    // graph would be rebuilt at every resize.
    const bool graphFits = graph.isNull() || graph.deviceIndependentSize().toSize() == speedGraph->size();
    if (!drawGraph_ || idiomChanged || !graphFits) buildResults();
}

void LiveResults::layoutViews() {
    // A resize that comes before viewDidLoad has made the page finds null pointers, so there is
    // nothing to place yet.
    if (graphView.isNull()) return;
    layoutResultsPage({resultsTextView, logView, graphView, speedGraph},
                      {shareBtn.data(), clearBtn.data(), formatBtn.data()}, infoBtn);
}

void LiveResults::buildResults() {
    // One tab stop, so the values of the label-tab-value lines stand in one column.
    if (!handover_.resultsText.empty())
        setResultText(resultsTextView, QString::fromStdString(handover_.resultsText), 70 + 40 * ipad_);
    // Uses the label's present size, which is why resized calls layoutViews before this method.
    const QImage graph = drawSpeedGraph(handover_.resultsArray, handover_.regression, speedGraph->size(), ipad_,
                                        devicePixelRatioF());
    if (!graph.isNull()) speedGraph->setPixmap(QPixmap::fromImage(graph));
    else speedGraph->clear();
    // Set even when no graph could be drawn, so an empty result is not built again at each resize.
    drawGraph_ = true;
}

void LiveResults::shareResults() {
    // Read anew at each export, so a format changed since this screen opened is the one used.
    const kit::CsvFormat format = kit::readSetupCSV(kit::programDefaults().object(kit::kSetupCSVKey), text::usesDecimalComma());
    if (logArray_.empty()) {
        kit::popAlert(this, QStringLiteral("No saved log"), std::nullopt);
        return;
    }
    kit::writeResultsFile(this, resultsCsv(logArray_, format), resultsFileName(format),
                          exportFolder());
}

void LiveResults::clearResults() {
    // The callback captures nothing of this screen and works on the stored log only; logArray_ and
    // the text view are not touched.
    confirmClearLog(QStringLiteral("Delete"), [] { liveLog(kit::programDefaults()).clear(); });
}

void LiveResults::showInfo() {
    kit::popAlert(this, QStringLiteral("Results"),
                QStringLiteral("The graph shows the detected horisontal position (x) versus time. The slope of the "
                               "line is the speed.\nThe closer the points are to the straight line the more reliable "
                               "the result is. Between 10-30 tracked points usually gives the best results.\nThe "
                               "speed log can be shared. The export format can be configured in the set up."));
}

void LiveResults::showFormat() { showScene("SetupCSV"); }

}  // namespace live
