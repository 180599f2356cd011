#pragma once
// A tour: seven pages side by side in a horizontally scrolled area, a row of dots showing the
// page in view, and a close button. The pages' content comes from the tour that derives from it;
// the pager sizes the content, follows the scrolling with the dots and closes the tour.
#include <QPointer>
#include <QString>
#include <QWidget>
#include <optional>
#include <vector>

#include "platform/ui/screen.h"

class QPushButton;
class QScrollArea;

namespace kit {

// The dots: one per page, the current one in its own colour.
class PageControl final : public QWidget {
    Q_OBJECT
public:
    explicit PageControl(int pages, QWidget* parent = nullptr);
    int numberOfPages() const { return pages_; }
    int currentPage() const { return current_; }
    void setCurrentPage(int page);
    QColor pageIndicatorTintColor, currentPageIndicatorTintColor;
    QColor colourOfDot(int page) const;
    QSize sizeHint() const override;

signals:
    void pageClicked(int page);

protected:
    void paintEvent(QPaintEvent*) override;
    void mousePressEvent(QMouseEvent* event) override;

private:
    QRectF dotRect(int page) const;
    int pages_;
    int current_ = 0;
};

struct TourPage {
    QString title;
    QString text;
};

class TourPager : public ui::Screen {
    Q_OBJECT
public:
    explicit TourPager(std::vector<TourPage> pages);

    QPointer<QScrollArea> tourScroll;
    QPointer<PageControl> tourPageControl;
    QPointer<QPushButton> closeButton;

    // Pops the tour.
    void closeTour();
    // Scrolls to a page (arrow keys and the dots).
    void showPage(int page);
    // The width of the scrolled content.
    int contentWidth() const;

protected:
    void viewDidLoad() override;
    void viewWillAppear() override;
    void resizeEvent(QResizeEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void layoutPages();
    void scrolled();

    std::vector<TourPage> pages_;
    QWidget* content_ = nullptr;
    std::vector<QWidget*> pageWidgets_;
    // A drag with the mouse swipes: the pages follow it, and on release the nearest page is shown.
    std::optional<double> dragStart_;
    int dragOffset_ = 0;
    int wheel_ = 0;  // wheel turns not yet a whole page
};

}  // namespace kit
