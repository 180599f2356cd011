#include "kit/widgets/settings_row.h"

#include <QHBoxLayout>
#include <QLabel>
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
        layout->addSpacing(kInfoSize + layout->spacing());
    }
    return {row, label};
}

}  // namespace kit
