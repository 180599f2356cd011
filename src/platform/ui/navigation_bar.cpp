/*
 * Lays out a flat back button and a centred title on a strip of fixed height, and paints the
 * strip's background and bottom line itself. The back button's hidden flag is the sole record of
 * whether there is a back title, so hasBackButton reads it from the widget.
 */
#include "platform/ui/navigation_bar.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QPushButton>

namespace ui {

NavigationBar::NavigationBar(QWidget* parent)
    : QWidget(parent), back_(new QPushButton), title_(new QLabel), barColour_(QColor(247, 247, 247)) {
    setFixedHeight(barHeight);
    auto* layout = new QHBoxLayout(this);
    layout->setContentsMargins(8, 0, 8, 0);
    back_->setFlat(true);
    back_->setCursor(Qt::PointingHandCursor);
    back_->setFocusPolicy(Qt::NoFocus);
    title_->setAlignment(Qt::AlignCenter);
    title_->setTextFormat(Qt::PlainText);
    QFont f = title_->font();
    f.setPixelSize(17);
    f.setBold(true);
    title_->setFont(f);
    // The title stays centred on the bar: a stretch on the right balances the back button.
    layout->addWidget(back_, 1, Qt::AlignLeft);
    layout->addWidget(title_, 2);
    layout->addStretch(1);
    connect(back_, &QPushButton::clicked, this, &NavigationBar::backClicked);
    setColours(barColour_, Qt::black);
    setBackTitle({});
}

void NavigationBar::setTitle(const QString& title) { title_->setText(title); }

QString NavigationBar::title() const { return title_->text(); }

void NavigationBar::setBackTitle(const QString& title) {
    // "Settings" shows as "‹ Settings"; an empty title would leave a lone arrow, hence the hiding
    // below.
    back_->setText(QStringLiteral("\u2039 ") + title);
    back_->setVisible(!title.isEmpty());
}

// Asks isHidden, not isVisible, so the answer is right even before the window is shown.
bool NavigationBar::hasBackButton() const { return !back_->isHidden(); }

void NavigationBar::setColours(const QColor& bar, const QColor& text) {
    barColour_ = bar;
    title_->setStyleSheet(QStringLiteral("color: %1;").arg(text.name()));
    // On a dark bar the button takes the title's colour; the initial bar, of lightness 247, gives
    // the blue.
    back_->setStyleSheet(QStringLiteral("QPushButton { border: none; font-size: 17px; color: %1; }")
                             .arg(bar.lightness() < 128 ? text.name() : QStringLiteral("#007aff")));
    update();
}

void NavigationBar::paintEvent(QPaintEvent*) {
    QPainter p(this);
    p.fillRect(rect(), barColour_);
    p.setPen(QColor(0, 0, 0, 60));
    p.drawLine(0, barHeight - 1, width(), barHeight - 1);
}

}  // namespace ui
