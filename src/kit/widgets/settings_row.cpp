/*
 * Builds the pieces of a settings screen: settingsTable() makes the scrolled column, settingsRow()
 * and addSettingsSection() what stands in it. A row is returned without being placed, so the
 * caller adds it to the table's layout, and can register it with TaggedRows to show or hide it
 * later. centreSettingsTable() then fits the column to a screen width by changing its side
 * margins.
 */
#include "kit/widgets/settings_row.h"

#include "kit/widgets/widget_geometry.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QScrollArea>
#include <QSlider>
#include <QToolButton>

namespace kit {

namespace {

constexpr int kCaptionWidth = 230;
constexpr int kInfoSize = 28;

}  // namespace

SettingsRow settingsRow(const QString& caption, QWidget* control, std::function<void()> showInfo) {
    auto* row = new QWidget;
    auto* layout = new QHBoxLayout(row);
    layout->setContentsMargins(16, 4, 12, 4);
    auto* label = new QLabel(caption, row);
    label->setFixedWidth(kCaptionWidth);
    label->setWordWrap(true);
    layout->addWidget(label);
    layout->addWidget(control, 1);
    if (showInfo) {
        auto* info = new QToolButton(row);
        info->setText(QStringLiteral("i"));
        info->setToolTip(QStringLiteral("Help"));
        info->setFixedSize(kInfoSize, kInfoSize);
        QObject::connect(info, &QToolButton::clicked, row, std::move(showInfo));
        layout->addWidget(info);
    } else {
        // A spacer gets no layout spacing of its own, so the gap that would stand before the
        // button is added to the button's width; controls then end at the same x with or without
        // help.
        layout->addSpacing(kInfoSize + layout->spacing());
    }
    return {row, label};
}

ValueSlider valueSlider() {
    auto* box = new QWidget;
    auto* layout = new QHBoxLayout(box);
    layout->setContentsMargins(0, 0, 0, 0);
    auto* slider = new QSlider(Qt::Horizontal, box);
    auto* value = new QLabel(box);
    value->setFixedWidth(48);
    value->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    layout->addWidget(slider, 1);
    layout->addWidget(value);
    return {box, slider, value};
}

QVBoxLayout* settingsTable(QWidget* screen, int topMargin) {
    auto* scroll = new QScrollArea(screen);
    scroll->setWidgetResizable(true);
    scroll->setFrameShape(QFrame::NoFrame);
    auto* outer = new QVBoxLayout(screen);
    outer->setContentsMargins(0, 0, 0, 0);
    outer->addWidget(scroll);
    auto* content = new QWidget;
    auto* table = new QVBoxLayout(content);
    table->setContentsMargins(0, topMargin, 0, 8);
    table->setSpacing(0);
    scroll->setWidget(content);
    return table;
}

int centreSettingsTable(QVBoxLayout* table, int screenWidth) {
    const QRectF cell = setupCellFrame(QRectF(0, 0, screenWidth, 0), screenWidth);
    const int margin = static_cast<int>(cell.x());
    // The top and bottom margins are kept, so this can be called again for each new width.
    const QMargins m = table->contentsMargins();
    table->setContentsMargins(margin, m.top(), margin, m.bottom());
    return static_cast<int>(cell.width());
}

void addSettingsSection(QVBoxLayout* table, const QString& title) {
    auto* label = new QLabel(title.toUpper());
    label->setContentsMargins(16, 14, 16, 2);
    label->setStyleSheet(QStringLiteral("color: #6d6d72; font-size: 12px;"));
    table->addWidget(label);
}

void TaggedRows::reload(const std::function<int(int tag)>& heightFor) const {
    for (const Row& row : rows_) {
        // A row deleted elsewhere leaves a null pointer here and is skipped.
        if (row.widget.isNull()) continue;
        const int height = heightFor(row.tag);
        row.widget->setVisible(height > 0);
        if (height > 0) row.widget->setFixedHeight(height);
    }
}

// The first live row with the tag decides. isVisibleTo() asks whether the row would show if
// `screen` did, so the answer holds before the screen itself is visible; an unknown tag gives
// false.
bool TaggedRows::isShown(int tag, const QWidget* screen) const {
    for (const Row& row : rows_)
        if (row.tag == tag && !row.widget.isNull()) return row.widget->isVisibleTo(screen);
    return false;
}

}  // namespace kit
