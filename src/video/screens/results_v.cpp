/*
 * Shows the tracked result as a graph and as text, and writes the result and the points to a file.
 * drawGraph is the centre: from handover_, the chosen quantity and the stored unit it computes
 * graph_, paints the axis and mark pictures, and derives lines_ and shareText_. It takes the
 * graph's side from the laid-out label, so layoutViews must run first, as in resized.
 * exportResults reuses lines_, so it relies on a drawGraph before it.
 */
#include "video/screens/results_v.h"

#include <QLabel>
#include <QPainter>
#include <QPainterPath>
#include <QPushButton>
#include <QResizeEvent>
#include <QTextCursor>
#include <QTextEdit>
#include <algorithm>

#include "kit/widgets/program_services.h"
#include "kit/widgets/results_export.h"
#include "platform/core/log.h"
#include "platform/store/app_paths.h"
#include "platform/store/user_defaults.h"
#include "platform/ui/controls/segmented_control.h"
#include "platform/ui/main_window.h"
#include "platform/ui/navigator.h"
#include "kit/setup_export.h"

namespace video {

namespace {

constexpr int kMargin = 16;
constexpr int kButtonRow = 40;
constexpr int kAxisRoom = 28;  // left of and below the graph, for the axis names
const QColor kGraphColour(240, 195, 48);

// The image has size times dpr pixels, but with the ratio set the painter works in the logical
// size: 300 points at a ratio of 2 give 600 pixels, drawn on as 300.
QImage transparentImage(QSize size, double dpr) {
    QImage image(size * dpr, QImage::Format_ARGB32_Premultiplied);
    image.setDevicePixelRatio(dpr);
    image.fill(Qt::transparent);
    return image;
}

// The axes of the graph square (side W, at (kAxisRoom, 0) in a picture W + kAxisRoom wide and
// high), with arrow heads, the quantities' names and the values at their ends.
QImage drawAxis(int W, GraphChoice choice, const GraphAxisValues& values, double dpr) {
    const int side = W + kAxisRoom;
    QImage image = transparentImage(QSize(side, side), dpr);
    QPainter p(&image);
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(QPen(QColor(200, 200, 205), 1.5));
    // Two units left of and below the graph square: with W = 300 the axes meet at (26, 302).
    const QPointF origin(kAxisRoom - 2, W + 2);
    p.drawLine(origin, QPointF(origin.x(), 2));
    p.drawLine(origin, QPointF(side - 2, origin.y()));
    QPainterPath heads;
    heads.moveTo(origin.x() - 5, 10), heads.lineTo(origin.x(), 2), heads.lineTo(origin.x() + 5, 10);
    heads.moveTo(side - 10, origin.y() - 5), heads.lineTo(side - 2, origin.y()), heads.lineTo(side - 10, origin.y() + 5);
    p.drawPath(heads);
    QFont font = p.font();
    font.setPixelSize(13);
    p.setFont(font);
    // Along each axis: 0 at the origin, the name in the middle, the value at the far end.
    auto axisTexts = [&p, W](const QString& name, const std::string& end) {
        const QRectF strip(kAxisRoom, 0, W - 12, kAxisRoom - 4);
        // Without an end value the 0 is left out too, leaving the name alone.
        if (!end.empty()) p.drawText(strip, Qt::AlignLeft | Qt::AlignVCenter, QStringLiteral("0"));
        p.drawText(strip, Qt::AlignHCenter | Qt::AlignVCenter, name);
        p.drawText(strip, Qt::AlignRight | Qt::AlignVCenter, QString::fromStdString(end));
    };
    // The restore brings back the unmoved coordinates, which the turned text below starts from.
    p.save();
    p.translate(0, W + 4);
    axisTexts(QStringLiteral("Time"), values.time);
    p.restore();
    p.translate(0, W + kAxisRoom);
    // After the turn x runs up and y to the right, so the strip's left end, 28 along, lands at
    // height W, the foot of the graph, and the text reads upwards.
    p.rotate(-90);
    axisTexts(choice == GraphChoice::speed ? QStringLiteral("Speed") : QStringLiteral("Distance"), values.top);
    return image;
}

QImage drawMarks(const ResultsGraph& graph, QSize size, int ipad, double dpr) {
    QImage image = transparentImage(size, dpr);
    QPainter p(&image);
    p.setRenderHint(QPainter::Antialiasing);
    // Half the width of a cross: 2 with ipad 0, 4 with ipad 1.
    const double K = 2 * ipad + 2;
    QPainterPath marks;
    for (const PointF& m : graph.markers) {
        marks.moveTo(m.x - K, m.y - K), marks.lineTo(m.x + K, m.y + K);
        marks.moveTo(m.x + K, m.y - K), marks.lineTo(m.x - K, m.y + K);
    }
    p.setPen(QPen(kGraphColour, 2));
    p.drawPath(marks);
    if (graph.line.size() > 1) {
        QPainterPath line;
        line.moveTo(graph.line.front().x, graph.line.front().y);
        for (size_t i = 1; i < graph.line.size(); ++i) line.lineTo(graph.line[i].x, graph.line[i].y);
        p.setPen(QPen(kGraphColour, 1));
        p.drawPath(line);
    }
    return image;
}

}  // namespace

resultsV::resultsV() : kit_(this) {}

void resultsV::viewDidLoad() {
    readIdiom();
    resultsText = makeResultText();
    graphView = new QWidget(this);
    graphAxis = new QLabel(graphView);
    // Made after graphAxis, so it lies above it; its transparent picture lets the axes show
    // through.
    speedGraph = new QLabel(graphView);
    graphBtn = new ui::SegmentedControl({QStringLiteral("Distance"), QStringLiteral("Speed")}, this);
    // Set before connecting, so this choice cannot start a drawing while the view is being built.
    graphBtn->setSelectedSegmentIndex(0);
    connect(graphBtn, &ui::SegmentedControl::valueChanged, this, &resultsV::drawGraph);
    exportBtn = new QPushButton(QStringLiteral("Export"), this);
    exportBtn->setToolTip(QStringLiteral("The result and the tracked points as a file"));
    connect(exportBtn, &QPushButton::clicked, this, &resultsV::exportResults);
    closeBtn = new QPushButton(QStringLiteral("Close"), this);
    connect(closeBtn, &QPushButton::clicked, this, &resultsV::closeVC);
    layoutViews();
}

void resultsV::viewWillAppear() {
    if (navigator() == nullptr) return;
    navigator()->setNavigationBarColours(Qt::white, QColor(31, 92, 131));
    navigator()->setNavigationBarHidden(false);
}

void resultsV::resized(bool) {
    layoutViews();
    drawGraph();
}

void resultsV::layoutViews() {
    // A resize may come before viewDidLoad has made the widgets.
    if (graphView.isNull()) return;
    // The graph is a square on the right with its choice above it, the text on the left, the
    // buttons below.
    const int w = width(), h = height();
    const int choiceRow = 32;
    // Four margins, the buttons and the choice row come off the height; half the width is the
    // other limit. At 1000x700 that is min(564, 500) = 500, so left is 484 and the plot inside the
    // axes is 472 wide. The max keeps tiny windows from giving a negative side.
    const int side = std::max(0, std::min(h - 4 * kMargin - kButtonRow - choiceRow, w / 2));
    const int left = w - kMargin - side;
    graphBtn->setGeometry(left + kAxisRoom, kMargin, std::max(0, side - kAxisRoom), choiceRow);
    graphView->setGeometry(left, 2 * kMargin + choiceRow, side, side);
    graphAxis->setGeometry(0, 0, side, side);
    const int W = std::max(0, side - kAxisRoom);
    speedGraph->setGeometry(kAxisRoom, 0, W, W);
    resultsText->setGeometry(kMargin, kMargin, std::max(0, left - 2 * kMargin), side + kMargin + choiceRow);
    const int y = h - kMargin - kButtonRow;
    exportBtn->setGeometry(kMargin, y, 150, kButtonRow);
    closeBtn->setGeometry(w - kMargin - 150, y, 150, kButtonRow);
}

void resultsV::drawGraph() {
    if (speedGraph.isNull()) return;
    const GraphChoice choice = graphBtn->selectedSegmentIndex() == 0 ? GraphChoice::distance : GraphChoice::speed;
    const int W = speedGraph->width();
    const double dpr = devicePixelRatioF();
    // Read anew on each drawing, so a changed unit shows at the next one.
    const ResultsUnit unit = resultsUnitFrom(kit::programDefaults());
    graph_ = resultsGraph(handover_.blobArray, handover_.resultDict, choice, W);
    if (W > 0)
        graphAxis->setPixmap(QPixmap::fromImage(
            drawAxis(W, choice, graphAxisValues(graph_, handover_.resultDict, choice, unit), dpr)));

    // Without a graph the picture stays as it was.
    if (graph_.drawn) speedGraph->setPixmap(QPixmap::fromImage(drawMarks(graph_, speedGraph->size(), ipad_, dpr)));

    // Needs graph_.path, so it comes after resultsGraph; it runs even when no graph could be
    // drawn.
    lines_ = resultLines(handover_.resultDict, foundEntries(handover_.blobArray).size(),
                         trackedTime(handover_.blobArray), graph_.path, unit);
    shareText_ = resultsScreenText(lines_);

    QTextDocument* doc = resultsText->document();
    QFont font = resultsText->font();
    font.setPixelSize(13 + 13 * ipad_);
    doc->setDefaultFont(font);
    // The text goes in before the formats, since setPlainText replaces what the document held; the
    // cursor then selects the whole of it so that the merges reach each paragraph.
    resultsText->setPlainText(QString::fromStdString(shareText_));
    QTextCursor cursor(doc);
    cursor.select(QTextCursor::Document);
    QTextBlockFormat block;
    // The tab stop lies at 120, or at 230 with ipad_ 1, where the larger font needs more room.
    block.setTabPositions({QTextOption::Tab(120 + 110 * ipad_, QTextOption::LeftTab)});
    block.setLineHeight(2, QTextBlockFormat::LineDistanceHeight);
    block.setBottomMargin(5 + 3 * ipad_);
    cursor.mergeBlockFormat(block);
    QTextCharFormat chars;
    chars.setForeground(Qt::white);
    cursor.mergeCharFormat(chars);
}

void resultsV::exportResults() {
    store::UserDefaults& defaults = kit::programDefaults();
    const std::optional<kit::SetupExport> stored = kit::readSetupExport(defaults.object(kit::kSetupExportKey));
    // The log needs a stored record; exportFormat takes the optional itself, empty or not.
    if (stored)
        qlog::line("exportDict decimal " + std::to_string(stored->decimal) + " separator " +
                   std::to_string(stored->separator) + " enclosure " + std::to_string(stored->enclosure) +
                   " extension " + std::to_string(stored->extension));
    const ResultsUnit unit = resultsUnitFrom(defaults);
    // Checked before the export text is built, so without a distance the user gets the alert and
    // no file is written.
    if (!hasExportDistance(unit)) {
        kit_.displayAlert(false, QString::fromUtf8(kNoExportDistanceHead), QString::fromUtf8(kNoExportDistanceMessage));
        return;
    }
    const kit::CsvFormat format = exportFormat(stored);
    const std::string text = trackingExport(lines_, handover_.blobArray, handover_.frame, defaults.floatValue(kCurrFovKey), unit, format);
    kit::writeResultsFile(this, text, trackingFileName(format),
                          exportFolder());
}

void resultsV::closeVC() { popSelf(); }

}  // namespace video
