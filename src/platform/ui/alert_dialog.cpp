/*
 * Builds the window of one alert and turns a click, Escape or a close request into a single chosen
 * signal. The constructor lays out title, message and buttons, and settles which action Escape and
 * Enter stand for. Buttons and reject() both end in choose(), which lets the first answer through
 * and ignores later ones. The dialog does not close itself on an answer: whoever listens to chosen
 * has to do that. While it is visible, an application-wide event filter swallows the input meant
 * for the window beneath.
 */
#include "platform/ui/alert_dialog.h"

#include <QApplication>
#include <QFrame>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QScrollArea>
#include <QVBoxLayout>
#include <algorithm>

namespace ui {
namespace {

constexpr int alertWidth = 320;
constexpr int bodyMargin = 16;

// The line has no parent yet; it gets its owner when the layout holding it is attached to the
// dialog, so add each one to a layout.
QFrame* separator(QFrame::Shape shape) {
    auto* line = new QFrame;
    line->setFrameShape(shape);
    line->setFrameShadow(QFrame::Plain);
    line->setStyleSheet(QStringLiteral("color: #c8c8cc;"));
    return line;
}

QString buttonCss(ActionStyle style) {
    const QString colour = style == ActionStyle::destructive ? QStringLiteral("#ff3b30") : QStringLiteral("#007aff");
    const QString weight = style == ActionStyle::cancel ? QStringLiteral("bold") : QStringLiteral("normal");
    // The keyboard's place is shown by a ring, kept as a clear border otherwise so nothing moves.
    return QStringLiteral("QPushButton { border: 2px solid transparent; border-radius: 6px; padding: 8px; font-size: 17px;"
                          " color: %1; font-weight: %2; }"
                          "QPushButton:focus { border-color: #007aff; }"
                          "QPushButton:pressed { background: #e5e5ea; }")
        .arg(colour, weight);
}

// Keeps the input from the window under a shown alert, as a modal dialog would, but leaves the
// window's close button working: the window system's close of a window blocked by a modal one is
// dropped. A press on the window brings the alert back to the front.
class InputBlock final : public QObject {
public:
    // Being a child of the alert, the filter is deleted with it, and Qt then removes it from the
    // application.
    InputBlock(QWidget* window, QDialog* alert) : QObject(alert), window_(window), alert_(alert) {
        qApp->installEventFilter(this);
    }

protected:
    bool eventFilter(QObject* target, QEvent* event) override {
        // A hidden alert blocks nothing, so the window is usable before the alert is shown and
        // again once it is hidden.
        if (!isInput(event->type()) || !alert_->isVisible()) return false;
        auto* widget = qobject_cast<QWidget*>(target);
        // The alert's own widgets have the alert as their window(), not window_, so its buttons
        // keep working. Targets that are not widgets pass as well.
        if (widget == nullptr || widget->window() != window_) return false;
        if (event->type() == QEvent::MouseButtonPress) {
            alert_->raise();
            alert_->activateWindow();
        }
        return true;
    }

private:
    static bool isInput(QEvent::Type type) {
        // Only the types listed here are held back. Close, paint, resize and timer events must get
        // through, or the window could neither be closed nor redraw itself under the alert.
        switch (type) {
            case QEvent::MouseButtonPress:
            case QEvent::MouseButtonRelease:
            case QEvent::MouseButtonDblClick:
            case QEvent::MouseMove:
            case QEvent::Wheel:
            case QEvent::KeyPress:
            case QEvent::KeyRelease:
            case QEvent::ShortcutOverride:
            case QEvent::ContextMenu:
            case QEvent::TouchBegin:
            case QEvent::TouchUpdate:
            case QEvent::TouchEnd:
            case QEvent::DragEnter:
            case QEvent::DragMove:
            case QEvent::Drop:
                return true;
            default:
                return false;
        }
    }

    QWidget* window_;
    QDialog* alert_;
};

}  // namespace

AlertDialog::AlertDialog(const Alert& alert, QWidget* window) : QDialog(window) {
    setWindowFlags(Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint);
    // Without a window there is nothing for InputBlock to compare against, so ordinary application
    // modality does the blocking.
    if (window != nullptr) new InputBlock(window, this);  // not window-modal: see InputBlock
    else setWindowModality(Qt::ApplicationModal);
    setWindowTitle(alert.title);

    auto* root = new QVBoxLayout(this);
    root->setContentsMargins(0, 0, 0, 0);
    root->setSpacing(0);

    auto* body = new QVBoxLayout;
    body->setContentsMargins(bodyMargin, 20, bodyMargin, 16);
    body->setSpacing(8);
    if (!alert.title.isEmpty()) {
        auto* title = new QLabel(alert.title);
        title->setTextFormat(Qt::PlainText);
        title->setWordWrap(true);
        title->setAlignment(Qt::AlignHCenter);
        QFont f = title->font();
        f.setPixelSize(17);
        f.setBold(true);
        title->setFont(f);
        body->addWidget(title);
    }
    if (alert.message && !alert.message->text.isEmpty()) {
        auto* message = new QLabel;
        setStyledText(message, *alert.message);
        message->setTextInteractionFlags(Qt::TextSelectableByMouse);
        // 320 - 2 * 16 leaves 288 pixels for the text.
        const int inner = alertWidth - 2 * bodyMargin;
        message->setFixedWidth(inner);
        auto* scroll = new QScrollArea;
        scroll->setFrameShape(QFrame::NoFrame);
        scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
        scroll->setWidget(message);
        // A long help text scrolls rather than growing the alert past the window.
        const int available = window != nullptr ? window->height() * 6 / 10 : 480;
        const int wanted = message->heightForWidth(inner);
        // The scroll area does not resize its widget, so the label needs its full height set here,
        // while the scroll area gets the limited one.
        message->setFixedHeight(wanted);
        scroll->setFixedHeight(std::min(wanted, std::max(available, 120)));
        // A message taller than its viewport gets 14 pixels more width for the vertical scroll
        // bar.
        scroll->setFixedWidth(wanted > scroll->height() ? inner + 14 : inner);
        body->addWidget(scroll, 0, Qt::AlignHCenter);
    }
    root->addLayout(body);

    const bool sideBySide = alert.actions.size() == 2;
    QHBoxLayout* row = nullptr;
    if (sideBySide) {
        row = new QHBoxLayout;
        row->setSpacing(0);
    }
    for (size_t i = 0; i < alert.actions.size(); ++i) {
        const AlertAction& action = alert.actions[i];
        // Two actions share one horizontal line above their row and have a vertical line between
        // them; any other number gets a horizontal line above each button.
        if (i == 0 || !sideBySide) root->addWidget(separator(QFrame::HLine));
        if (i > 0 && sideBySide) row->addWidget(separator(QFrame::VLine));
        auto* button = new QPushButton(action.title);
        button->setStyleSheet(buttonCss(action.style));
        button->setAutoDefault(true);  // Enter presses the focused button
        button->setCursor(Qt::PointingHandCursor);
        const int index = static_cast<int>(i);
        connect(button, &QPushButton::clicked, this, [this, index] { choose(index); });
        // Only the first action of each style counts; later ones of the same style leave the index
        // alone.
        if (action.style == ActionStyle::cancel && cancelIndex_ < 0) cancelIndex_ = index;
        if (action.style == ActionStyle::standard && defaultIndex_ < 0) defaultIndex_ = index;
        buttons_.push_back(button);
        if (sideBySide) row->addWidget(button, 1);
        else root->addWidget(button);
    }
    // The row must join root before the default button is set below: only then do its buttons
    // belong to the dialog, which keeps track of default and focus.
    if (row != nullptr) root->addLayout(row);

    // With no cancel style, the first action without a handler serves. For "Delete" with a handler
    // and "Keep" without one, Escape chooses index 1. If every action has a handler, cancelIndex_
    // stays -1.
    if (cancelIndex_ < 0)
        for (size_t i = 0; i < alert.actions.size() && cancelIndex_ < 0; ++i)
            if (!alert.actions[i].handler) cancelIndex_ = static_cast<int>(i);
    // Without a standard action the first button becomes the default; an alert without actions
    // keeps -1 and sets no focus.
    if (defaultIndex_ < 0 && !buttons_.empty()) defaultIndex_ = 0;
    if (defaultIndex_ >= 0) {
        buttons_[defaultIndex_]->setDefault(true);
        buttons_[defaultIndex_]->setFocus(Qt::OtherFocusReason);
    }

    setFixedWidth(alertWidth);
    // The height is worked out last, because a wrapped title needs more of it once the width is
    // fixed.
    adjustSize();
}

// QDialog::reject is deliberately not called, as it would hide the dialog without an answer.
// QDialog also sends close requests here.
void AlertDialog::reject() {
    if (cancelIndex_ >= 0) choose(cancelIndex_);
}

void AlertDialog::choose(int index) {
    if (answered_) return;
    // Set before the signal goes out, so a slot that closes the dialog and so leads back here
    // cannot answer twice.
    answered_ = true;
    emit chosen(index);
}

}  // namespace ui
