/*
 * Provides the scrolling column and the row buttons that list screens are built from: addRowColumn
 * comes first, and its returned layout is what addRow appends to.
 */
#include "help/screens/table_rows.h"

#include <QPushButton>
#include <QScrollArea>
#include <QVBoxLayout>

namespace help {

QVBoxLayout* addRowColumn(QWidget* screen, QWidget* header) {
    auto* outer = new QVBoxLayout(screen);
    outer->setContentsMargins(0, 0, 0, 0);
    auto* scroll = new QScrollArea(screen);
    // Lets the content follow the viewport's width; otherwise the rows would not stretch across
    // the screen.
    scroll->setWidgetResizable(true);
    scroll->setFrameShape(QFrame::NoFrame);
    auto* content = new QWidget(scroll);
    auto* column = new QVBoxLayout(content);
    column->setContentsMargins(0, 12, 0, 12);
    column->setSpacing(0);
    if (header != nullptr) column->addWidget(header);
    // The content gets its layout before this call, as QScrollArea requires for the content to
    // show properly.
    scroll->setWidget(content);
    outer->addWidget(scroll);
    return column;
}

QPushButton* addRow(QVBoxLayout* column, const QString& title, int height) {
    // "&" would mark a shortcut letter on a button; the row shows it as it is.
    QString shown = title;
    // "Q&A" becomes "Q&&A", which the button draws as "Q&A".
    shown.replace(u'&', QStringLiteral("&&"));
    auto* row = new QPushButton(shown + QStringLiteral("    \u203A"));
    row->setFlat(true);
    row->setFixedHeight(height);
    row->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    row->setStyleSheet(QStringLiteral(
        "QPushButton { text-align: left; padding-left: 40px; font-size: 17px; border: none;"
        " border-bottom: 1px solid palette(mid); }"
        "QPushButton:hover, QPushButton:focus { background: palette(alternate-base); }"));
    // The row was made without a parent; the layout gives it one.
    column->addWidget(row);
    return row;
}

}  // namespace help
