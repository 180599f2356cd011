/*
 * Fills the results page from two sources: the handed-over measurement gives the text and the
 * graph, the subclass's logLines gives the log. viewDidLoad makes the views and buttons once;
 * after that rebuild does the layout and drawing, on load, on each resize and after the log is
 * cleared. The graph is painted into an image of the label's current size, so the layout has to
 * come before the drawing.
 */
#include "meters/screens/speed_log_results.h"

#include <QLabel>
#include <QPainter>
#include <QPainterPath>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTextEdit>
#include <algorithm>

#include "kit/setup_export.h"
#include "kit/widgets/controller_kit.h"
#include "kit/widgets/graph_values.h"
#include "kit/widgets/program_services.h"
#include "meters/results_m_graph.h"
#include "meters/speed_log.h"
#include "meters/speed_log_export.h"
#include "platform/store/user_defaults.h"
#include "platform/text/locale.h"
#include "platform/ui/navigator.h"

namespace meters {

namespace {

// Draws the track at the screen's pixel density while all coordinates stay in logical units: a
// size of 300 x 200 with dpr 2 gives an image of 600 x 400, still painted as 300 x 200. An empty
// size gives a null image.
QImage graphImage(const SpeedMResultsHandover& h, QSize size, int ipad, double dpr) {
    if (size.isEmpty()) return {};
    const ResultsMGraph graph = resultsMGraph(h.timeArray, h.posArray, h.recWidth, size.width(), ipad);
    dpr = dpr > 0 ? dpr : 1;
    QImage image(size * dpr, QImage::Format_ARGB32_Premultiplied);
    image.setDevicePixelRatio(dpr);
    image.fill(Qt::transparent);
    QPainter painter(&image);
    painter.setRenderHint(QPainter::Antialiasing);
    const double t = graph.half;
    QPainterPath marks;
    // Each point becomes a cross of two strokes around its centre. With t = 4, the point (50, 30)
    // gets one stroke from (46, 26) to (54, 34) and one from (54, 26) to (46, 34).
    for (const GraphPoint& p : graph.marks) {
        marks.moveTo(p.x - t, p.y - t);
        marks.lineTo(p.x + t, p.y + t);
        marks.moveTo(p.x + t, p.y - t);
        marks.lineTo(p.x - t, p.y + t);
    }
    painter.setPen(QPen(QColor(240, 195, 48), 2));
    painter.drawPath(marks);
    // The fitted line is drawn only when both of its ends exist.
    if (graph.lineFrom && graph.lineTo) {
        painter.setPen(QPen(QColor::fromRgbF(0.968f, 0.672f, 0.065f), t / 2));
        painter.drawLine(QPointF(graph.lineFrom->x, graph.lineFrom->y), QPointF(graph.lineTo->x, graph.lineTo->y));
    }
    if (graph.lastTime > 0) {
        // L is the width less a margin of t on both sides. With a width of 300 and t = 5, L is 290
        // and the rectangle runs from x = 20 to x = 295, so it ends one margin before the right
        // edge.
        const double L = size.width() - 2 * t;
        kit::drawGraphValues(painter, QRectF(4 * t, t, L - 3 * t, L), ipad, graph.lastTime);
    }
    return image;
}

}  // namespace

SpeedLogResults::SpeedLogResults(bool withMail, QString confirmTitle)
    : withMail_(withMail), confirmTitle_(std::move(confirmTitle)) {}

void SpeedLogResults::viewDidLoad() {
    readIdiom();
    const Page page = makeResultsPage();
    resultsTextView = page.text;
    logView = page.log;
    graphView = page.graph;
    speedGraph = page.picture;
    resultsTextView->setPlaceholderText(QStringLiteral("No measurement yet: START on the Duroz I screen."));
    logView->setPlaceholderText(QStringLiteral("No speeds logged."));

    auto button = [this](const QString& title, auto action) {
        auto* b = new QPushButton(title, this);
        connect(b, &QPushButton::clicked, this, action);
        return b;
    };
    shareBtn = button(QStringLiteral("Share log"), [this] { shareResults(); });
    clearBtn = button(QStringLiteral("Clear log"), [this] { clearResults(); });
    // Without mail the pointer stays null, which is how layoutViews knows to leave the button out
    // of the row.
    if (withMail_) mailBtn = button(QStringLiteral("Mail log"), [this] { sendEmail(); });
    infoBtn = button(QStringLiteral("i"), [this] { showInfo(); });
    rebuild();
}

void SpeedLogResults::viewWillAppear() {
    if (navigator() != nullptr) navigator()->setNavigationBarHidden(false);
}

void SpeedLogResults::resized(bool) { rebuild(); }

// Returns early while the views do not exist yet, as a resize can come before loading. layoutViews
// must precede drawGraph, which takes the picture's size from the label.
void SpeedLogResults::rebuild() {
    if (graphView.isNull()) return;
    layoutViews();
    if (!handover_.resultsText.empty())
        setResultText(resultsTextView, QString::fromStdString(handover_.resultsText), 60 + 40 * ipad_);
    drawGraph();
    // When logLines gives none, the log view keeps the text it has.
    if (const auto lines = logLines())
        logView->setPlainText(QString::fromStdString(speedLogView(*lines, text::usesDecimalComma())));
}

void SpeedLogResults::layoutViews() {
    std::vector<QPushButton*> row{shareBtn.data(), clearBtn.data()};
    if (!mailBtn.isNull()) row.push_back(mailBtn.data());
    layoutResultsPage({resultsTextView, logView, graphView, speedGraph}, row, infoBtn);
}

void SpeedLogResults::drawGraph() {
    const QImage graph = graphImage(handover_, speedGraph->size(), ipad_, devicePixelRatioF());
    // A null image comes from a label without a size; the old picture is then removed.
    if (!graph.isNull()) speedGraph->setPixmap(QPixmap::fromImage(graph));
    else speedGraph->clear();
}

kit::CsvFormat SpeedLogResults::exportFormat() const {
    return speedLogFormat(kit::programDefaults().object(kit::kSetupExportKey), text::usesDecimalComma());
}

// The confirmation can outlive the screen, so the callback holds a guarded pointer. The stored log
// is deleted even if the screen has gone; only the update of the view is skipped.
void SpeedLogResults::clearResults() {
    const QPointer<SpeedLogResults> self(this);
    confirmClearLog(confirmTitle_, [self] {
        clearSpeedLog(kit::programDefaults());
        if (self.isNull()) return;
        // The deleted entries leave the view at once.
        self->logView->clear();
        self->rebuild();
    });
}

void SpeedLogResults::showInfo() {
    kit::popAlert(this, QStringLiteral("Results"),
                  QStringLiteral("The graph shows the detected horisontal position (x) versus time. The slope of the "
                                 "line is the speed.\nThe closer the points fall to the straight the more reliable the "
                                 "result is. Between 10-40 tracked points usually gives the best results.\nThe speed "
                                 "log can be shared. The export format can be configured in the setup."));
}

}  // namespace meters
