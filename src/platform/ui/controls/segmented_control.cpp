/*
 * Shows a row of checkable push buttons and leaves the one-of-many rule to an exclusive
 * QButtonGroup. Each button's id in the group is its index in titles, so the group is the only
 * store of the selection and turns an index into a button. An index without a button is ignored by
 * the setters, except that selecting it clears the selection.
 */
#include "platform/ui/controls/segmented_control.h"

#include <QAbstractButton>
#include <QButtonGroup>
#include <QHBoxLayout>
#include <QPushButton>

namespace ui {

SegmentedControl::SegmentedControl(const QStringList& titles, QWidget* parent)
    : QWidget(parent), group_(new QButtonGroup(this)) {
    auto* layout = new QHBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    group_->setExclusive(true);
    for (int i = 0; i < titles.size(); ++i) {
        auto* button = new QPushButton(titles[i], this);
        button->setCheckable(true);
        // Segments are reached with Tab, while a mouse click leaves the focus where it was.
        button->setFocusPolicy(Qt::TabFocus);
        button->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
        group_->addButton(button, i);
        layout->addWidget(button);
    }
    // idClicked follows clicks but not setChecked, which keeps changes from code silent. A click
    // on the segment already selected emits too, so valueChanged can repeat an index.
    connect(group_, &QButtonGroup::idClicked, this, &SegmentedControl::valueChanged);
}

int SegmentedControl::count() const { return static_cast<int>(group_->buttons().size()); }

int SegmentedControl::selectedSegmentIndex() const { return group_->checkedId(); }

void SegmentedControl::setSelectedSegmentIndex(int index) {
    if (QAbstractButton* button = group_->button(index)) {
        button->setChecked(true);
        return;
    }
    // An exclusive group keeps one button checked; lift that to clear the selection.
    if (QAbstractButton* checked = group_->checkedButton()) {
        // While the group is exclusive, Qt ignores the unchecking of its checked button.
        group_->setExclusive(false);
        checked->setChecked(false);
        group_->setExclusive(true);
    }
}

// Disabling the selected segment does not deselect it.
void SegmentedControl::setSegmentEnabled(int index, bool enabled) {
    if (QAbstractButton* button = group_->button(index)) button->setEnabled(enabled);
}

bool SegmentedControl::isSegmentEnabled(int index) const {
    QAbstractButton* button = group_->button(index);
    // Qt also reports a button as disabled while the whole control is disabled.
    return button != nullptr && button->isEnabled();
}

QString SegmentedControl::titleForSegment(int index) const {
    QAbstractButton* button = group_->button(index);
    return button != nullptr ? button->text() : QString();
}

void SegmentedControl::setTitleForSegment(int index, const QString& title) {
    if (QAbstractButton* button = group_->button(index)) button->setText(title);
}

}  // namespace ui
