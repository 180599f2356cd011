/*
 * Builds the styled controls of the distance tools and handles the typed length they measure with.
 * zoomBar and lengthBar assemble whole bars from the smaller builders and return the parts, which
 * Qt parents own, for the caller to connect and extend. For a length, onLengthEntered decides when
 * the text counts, takeLength reads and stores it, and showLength puts a stored one back. These
 * steps share the field's modified flag, which tells a pending edit from text already taken.
 */
#include "distance/screens/tool_widgets.h"

#include <QHBoxLayout>

#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QSlider>

#include "distance/distance_record.h"
#include "distance/length_units.h"
#include "distance/screens/tool_services.h"
#include "kit/widgets/controller_kit.h"
#include "platform/store/user_defaults.h"
#include "platform/ui/controls/segmented_control.h"

namespace distance {

QPushButton* barButton(const QString& title, QWidget* parent) {
    auto* b = new QPushButton(title, parent);
    b->setMinimumSize(84, 36);
    b->setCursor(Qt::PointingHandCursor);
    b->setStyleSheet(QStringLiteral(
        "QPushButton { color: white; background: rgba(255,255,255,40); border: 1px solid rgba(255,255,255,110);"
        " border-radius: 6px; padding: 4px 14px; font-weight: 600; }"
        "QPushButton:disabled { color: rgba(255,255,255,90); border-color: rgba(255,255,255,50); }"
        "QPushButton:pressed { background: rgba(255,255,255,90); }"));
    return b;
}

QLabel* distanceLabel(QWidget* parent) {
    // The dash stands until the caller sets a distance.
    auto* label = new QLabel(QStringLiteral("-"), parent);
    QFont f = label->font();
    f.setPixelSize(44);
    f.setWeight(QFont::DemiBold);
    label->setFont(f);
    label->setAlignment(Qt::AlignCenter);
    label->setMinimumWidth(200);
    label->setStyleSheet(QStringLiteral("color: white; background: transparent;"));
    return label;
}

ui::SegmentedControl* unitControl(int unitIndex, QWidget* parent) {
    auto* c = new ui::SegmentedControl({QStringLiteral("m"), QStringLiteral("ft")}, parent);
    // An index other than 1 selects metres, so an unexpected value cannot point outside the two
    // segments.
    c->setSelectedSegmentIndex(unitIndex == 1 ? 1 : 0);
    c->setFixedWidth(110);
    return c;
}

QLineEdit* lengthField(const QString& tip, QWidget* parent) {
    auto* field = new QLineEdit(parent);
    field->setFixedWidth(96);
    field->setAlignment(Qt::AlignCenter);
    field->setToolTip(tip);
    field->setStyleSheet(QStringLiteral(
        "QLineEdit { color: black; background: white; border-radius: 5px; padding: 4px; font-size: 16px; }"));
    return field;
}

void onLengthEntered(QLineEdit* field, std::function<void()> enter) {
    // The field is also the context object, so both connections end with it and the captured
    // pointer is not used after its deletion.
    QObject::connect(field, &QLineEdit::returnPressed, field, [field, enter] {
        enter();
        // Losing focus can emit editingFinished again. `enter` must have cleared the modified flag
        // by then, as takeLength does, or the same text would be taken twice.
        field->clearFocus();
    });
    // On Return this follows returnPressed, with the edit already taken.
    QObject::connect(field, &QLineEdit::editingFinished, field, [field, enter] {
        // setText clears the modified flag, so text put in by the program does not count as an
        // entry; a user's edit does.
        if (field->isModified()) enter();
    });
}

float takeLength(QLineEdit* field, ui::SegmentedControl* unitBar, int& unitIndex, const char* key) {
    const TypedLength typed = readTypedLength(field->text().toStdString());
    // When the text is not in feet, the unit stays as it was and the text is left as typed.
    if (typed.feet) {
        unitIndex = 1;
        unitBar->setSelectedSegmentIndex(1);
        field->setText(QString::fromStdString(typed.text));
    }
    // setText above has already cleared the flag for feet; this covers the other path, where the
    // text is not rewritten.
    field->setModified(false);
    // Only the number is stored. The unit it belongs to is in unitIndex, which the caller has to
    // keep.
    toolDefaults().set(key, store::Value(typed.value));
    return typed.value;
}

// Formats the stored length and reads that text back, so the rounding reaches the result: in
// metres, a stored 1.768 shows as 1.77 and 1.77 is returned. The stored value itself is not
// changed.
float showLength(QLineEdit* field, float stored, int unitIndex) {
    const std::string shown = lengthText(stored, unitIndex);
    field->setText(QString::fromStdString(shown));
    return readTypedLength(shown).value;
}

QWidget* overlayBar(QWidget* parent) {
    auto* bar = new QWidget(parent);
    // The style sheet below selects the bar by this name; if the two differ, the dark background
    // is lost.
    bar->setObjectName(QStringLiteral("toolBar"));
    bar->setAttribute(Qt::WA_StyledBackground);
    // Only the bar itself is dark; its controls keep their own look, its captions turn white.
    bar->setStyleSheet(QStringLiteral("QWidget#toolBar { background: rgba(0,0,0,150); }"
                                      "QLabel { color: white; background: transparent; }"));
    return bar;
}

ZoomBar zoomBar(QWidget* parent) {
    ZoomBar b;
    b.bar = overlayBar(parent);
    b.layout = new QHBoxLayout(b.bar);
    b.layout->setContentsMargins(16, 8, 16, 8);
    b.layout->addWidget(new QLabel(QStringLiteral("Zoom"), b.bar));
    b.slider = new QSlider(Qt::Horizontal, b.bar);
    b.slider->setFixedWidth(360);
    b.layout->addWidget(b.slider);
    // Takes up the free width, so that buttons the caller adds afterwards end up at the right
    // edge.
    b.layout->addStretch(1);
    return b;
}

QPushButton* saveButton(QWidget* parent) {
    auto* b = barButton(QStringLiteral("SAVE"), parent);
    b->setMinimumWidth(140);
    b->setEnabled(false);
    return b;
}

// The distance must be in the unit that unitIndex names, since the check depends on both. A usable
// distance passes without any effect.
bool refuseUnusable(kit::controllerKit& kit, double distance, int unitIndex) {
    if (!isUnusableDistance(distance, unitIndex)) return false;
    kit.showAlert(QString::fromUtf8(kUnusableDistanceTitle), QString::fromUtf8(kUnusableDistanceMessage));
    return true;
}

LengthBar lengthBar(const QString& caption, const QString& tip, int unitIndex, QWidget* parent) {
    LengthBar b;
    b.bar = overlayBar(parent);
    b.layout = new QHBoxLayout(b.bar);
    b.layout->setContentsMargins(12, 8, 12, 8);
    b.menu = barButton(QStringLiteral("Menu"), b.bar);
    b.layout->addWidget(b.menu);
    b.layout->addSpacing(16);
    b.layout->addWidget(new QLabel(caption, b.bar));
    b.length = lengthField(tip, b.bar);
    b.layout->addWidget(b.length);
    b.unit = unitControl(unitIndex, b.bar);
    b.layout->addWidget(b.unit);
    // This stretch and the equal one after the label share the free width, which centres the
    // distance between the unit control and whatever the caller adds on the right.
    b.layout->addStretch(1);
    b.distance = distanceLabel(b.bar);
    b.layout->addWidget(b.distance);
    b.layout->addStretch(1);
    return b;
}

}  // namespace distance
