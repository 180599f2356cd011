/*
 * Shows a tour's pages side by side and turns them by moving a horizontal scroll bar. The bar's
 * value is the one source of position: keys, dots, wheel and the end of a drag go through
 * showPage(), which sets the bar, and the bar's valueChanged runs scrolled(), which updates the
 * dots. The current page is then read back from the dots, also by layoutPages() to keep the page
 * in view across a resize. Mouse and wheel input arrives through an event filter on the scroll
 * area's viewport.
 */
#include "kit/widgets/tour_pager.h"

#include <QKeyEvent>
#include <QLabel>
#include <QMouseEvent>
#include <QPainter>
#include <QPushButton>
#include <QScrollArea>
#include <QScrollBar>
#include <QVBoxLayout>
#include <QWheelEvent>
#include <cstdlib>

#include "kit/tour_pages.h"
#include "platform/ui/navigator.h"

namespace kit {

namespace {
constexpr double kDot = 9, kDotGap = 9;
}

PageControl::PageControl(int pages, QWidget* parent)
    : QWidget(parent), pageIndicatorTintColor(Qt::gray), currentPageIndicatorTintColor(Qt::white), pages_(pages) {
    setCursor(Qt::PointingHandCursor);
}

// Emits no signal, so scrolled() can call it without setting off another scroll. Out-of-range
// pages are clamped, and with no pages the result is 0.
void PageControl::setCurrentPage(int page) {
    page = std::clamp(page, 0, std::max(0, pages_ - 1));
    if (page == current_) return;
    current_ = page;
    update();
}

QColor PageControl::colourOfDot(int page) const {
    return page == current_ ? currentPageIndicatorTintColor : pageIndicatorTintColor;
}

QSize PageControl::sizeHint() const { return QSize(int(pages_ * (kDot + kDotGap) + kDotGap), 28); }

// The row of dots is centred in the widget. Seven dots take 7 * 9 + 6 * 9 = 117, so in a width of
// 317 the first stands at x = 100 and page 2 at 136.
QRectF PageControl::dotRect(int page) const {
    const double total = pages_ * kDot + (pages_ - 1) * kDotGap;
    const double x = (width() - total) / 2 + page * (kDot + kDotGap);
    return {x, (height() - kDot) / 2, kDot, kDot};
}

void PageControl::paintEvent(QPaintEvent*) {
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(Qt::NoPen);
    for (int i = 0; i < pages_; ++i) {
        p.setBrush(colourOfDot(i));
        p.drawEllipse(dotRect(i));
    }
}

// Each dot's target is widened by half a gap on both sides, so neighbouring targets meet and a
// click between two dots still counts; 8 pixels are added above and below.
void PageControl::mousePressEvent(QMouseEvent* event) {
    for (int i = 0; i < pages_; ++i)
        if (dotRect(i).adjusted(-kDotGap / 2, -8, kDotGap / 2, 8).contains(event->position())) emit pageClicked(i);
}

TourPager::TourPager(std::vector<TourPage> pages) : pages_(std::move(pages)) {
    // Makes the list match the number of dots and the range showPage() clamps to: missing pages
    // become blank ones, surplus ones are dropped.
    pages_.resize(kTourPages);
    setFocusPolicy(Qt::StrongFocus);
}

void TourPager::viewDidLoad() {
    setAutoFillBackground(true);
    QPalette palette = this->palette();
    palette.setColor(QPalette::Window, QColor(24, 28, 36));
    palette.setColor(QPalette::WindowText, Qt::white);
    setPalette(palette);

    tourScroll = new QScrollArea(this);
    tourScroll->setFrameShape(QFrame::NoFrame);
    tourScroll->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    tourScroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    tourScroll->setWidgetResizable(false);
    // The arrow keys turn whole pages (the pager's own keys), never the scroll area's small steps.
    tourScroll->setFocusPolicy(Qt::NoFocus);
    tourScroll->installEventFilter(this);
    tourScroll->viewport()->setAutoFillBackground(false);
    content_ = new QWidget;
    content_->setAutoFillBackground(false);
    for (const TourPage& page : pages_) {
        auto* widget = new QWidget(content_);
        auto* layout = new QVBoxLayout(widget);
        layout->setContentsMargins(80, 48, 80, 48);
        layout->addStretch(1);
        auto* title = new QLabel(page.title, widget);
        QFont font = title->font();
        font.setPixelSize(34);
        font.setWeight(QFont::Light);
        title->setFont(font);
        title->setAlignment(Qt::AlignCenter);
        title->setWordWrap(true);
        auto* text = new QLabel(page.text, widget);
        QFont textFont = text->font();
        textFont.setPixelSize(19);
        text->setFont(textFont);
        text->setAlignment(Qt::AlignCenter);
        text->setWordWrap(true);
        for (QLabel* label : {title, text}) label->setStyleSheet(QStringLiteral("color: white;"));
        layout->addWidget(title);
        layout->addSpacing(24);
        layout->addWidget(text);
        layout->addStretch(2);
        // Kept in page order, since layoutPages() places each widget by its index.
        pageWidgets_.push_back(widget);
    }
    tourScroll->setWidget(content_);
    // Every layout pass of the scroll view, whoever sized it.
    tourScroll->viewport()->installEventFilter(this);
    connect(tourScroll->horizontalScrollBar(), &QScrollBar::valueChanged, this, &TourPager::scrolled);

    tourPageControl = new PageControl(kTourPages, this);
    // Blue dots, the current page's red.
    tourPageControl->pageIndicatorTintColor = QColor(0, 122, 255);
    tourPageControl->currentPageIndicatorTintColor = QColor(255, 59, 48);
    connect(tourPageControl, &PageControl::pageClicked, this, &TourPager::showPage);

    closeButton = new QPushButton(QStringLiteral("Close"), this);
    closeButton->setStyleSheet(QStringLiteral(
        "QPushButton { color: white; background: transparent; border: 1px solid rgba(255,255,255,140);"
        " border-radius: 6px; padding: 6px 16px; font-size: 16px; }"));
    // A click on the button must not take the focus, or the arrow keys and Escape would no longer
    // reach the pager.
    closeButton->setFocusPolicy(Qt::NoFocus);
    connect(closeButton, &QPushButton::clicked, this, &TourPager::closeTour);

    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 12, 0, 12);
    auto* top = new QHBoxLayout;
    top->addStretch();
    top->addWidget(closeButton);
    top->addSpacing(16);
    layout->addLayout(top);
    layout->addWidget(tourScroll, 1);
    layout->addWidget(tourPageControl);
}

void TourPager::viewWillAppear() {
    if (navigator() != nullptr) navigator()->setNavigationBarHidden(true);
    setFocus();
}

void TourPager::resizeEvent(QResizeEvent* event) {
    ui::Screen::resizeEvent(event);
    layoutPages();
}

bool TourPager::eventFilter(QObject* watched, QEvent* event) {
    // Arrow keys that reach the scroll area itself are handed to the pager's own handler and
    // stopped here, so they turn whole pages.
    if (!tourScroll.isNull() && watched == tourScroll.data() && event->type() == QEvent::KeyPress) {
        const int key = static_cast<QKeyEvent*>(event)->key();
        if (key == Qt::Key_Left || key == Qt::Key_Right) {
            keyPressEvent(static_cast<QKeyEvent*>(event));
            return true;
        }
    }
    if (tourScroll.isNull() || watched != tourScroll->viewport()) return ui::Screen::eventFilter(watched, event);
    QScrollBar* bar = tourScroll->horizontalScrollBar();
    switch (event->type()) {
    // Not consumed: after the pages are laid out the event goes on to the base class.
    case QEvent::Resize: layoutPages(); break;
    case QEvent::MouseButtonPress:
        dragStart_ = static_cast<QMouseEvent*>(event)->position().x();
        // Moves are measured from where the drag began, not from the last event. Pressed at x =
        // 300 with the bar at 800, a move to x = 250 sets the bar to 850.
        dragOffset_ = bar->value();
        return true;
    case QEvent::MouseMove:
        if (dragStart_) bar->setValue(dragOffset_ - int(static_cast<QMouseEvent*>(event)->position().x() - *dragStart_));
        return dragStart_.has_value();
    case QEvent::MouseButtonRelease:
        if (!dragStart_) break;
        dragStart_.reset();
        // scrolled() has followed the drag, so the current page is already the one to settle on;
        // showPage() brings the bar to its exact start.
        showPage(tourPageControl->currentPage());
        return true;
    case QEvent::Wheel: {
        const QPoint delta = static_cast<QWheelEvent*>(event)->angleDelta();
        // Small deltas, as touchpads send, add up until they reach a full wheel step of 120: with
        // deltas of 40 the third turns the page. A negative sum goes forward. The sum then
        // restarts at 0, so one large delta turns a single page.
        wheel_ += delta.x() != 0 ? delta.x() : delta.y();
        if (std::abs(wheel_) >= QWheelEvent::DefaultDeltasPerStep) {
            showPage(tourPageControl->currentPage() + (wheel_ < 0 ? 1 : -1));
            wheel_ = 0;
        }
        return true;
    }
    default: break;
    }
    return ui::Screen::eventFilter(watched, event);
}

int TourPager::contentWidth() const { return content_ != nullptr ? content_->width() : 0; }

// Runs from the pager's own resize and from the viewport's, and a resize can come before
// viewDidLoad() has built anything, hence the check.
void TourPager::layoutPages() {
    if (tourScroll.isNull() || content_ == nullptr) return;
    // Every layout pass: seven frame widths by the frame's height.
    const int width = tourScroll->width();
    const int height = tourScroll->viewport()->height();
    // Read before the content is resized: a new size changes the bar's range, which can move its
    // value and, through scrolled(), the current page.
    const int page = tourPageControl->currentPage();
    content_->resize(static_cast<int>(tourContentWidth(static_cast<float>(width))), height);
    for (size_t i = 0; i < pageWidgets_.size(); ++i) pageWidgets_[i]->setGeometry(int(i) * width, 0, width, height);
    tourScroll->horizontalScrollBar()->setPageStep(width);
    // The same page starts at another offset in the new width: page 3 moves from 3000 to 2400 when
    // the width goes from 1000 to 800.
    tourScroll->horizontalScrollBar()->setValue(page * width);
}

void TourPager::scrolled() {
    tourPageControl->setCurrentPage(tourPage(tourScroll->horizontalScrollBar()->value(), tourScroll->width()));
}

// Clamping lets callers pass the current page plus or minus one without checking; at either end
// the bar just stays. With a width of 800, page 7 becomes 6 and gives 4800.
void TourPager::showPage(int page) {
    tourScroll->horizontalScrollBar()->setValue(std::clamp(page, 0, kTourPages - 1) * tourScroll->width());
}

void TourPager::keyPressEvent(QKeyEvent* event) {
    switch (event->key()) {
    case Qt::Key_Right: showPage(tourPageControl->currentPage() + 1); break;
    case Qt::Key_Left: showPage(tourPageControl->currentPage() - 1); break;
    case Qt::Key_Escape: closeTour(); break;
    default: ui::Screen::keyPressEvent(event);
    }
}

void TourPager::closeTour() { popSelf(); }

}  // namespace kit
