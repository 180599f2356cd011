#include "kit/widgets/measuring_screen.h"

#include <algorithm>

#include "kit/widgets/translation_sheet.h"
#include "platform/ui/navigator.h"
#include "platform/ui/screen.h"

namespace kit {

namespace {

QString escaped(const std::string& s) { return QString::fromStdString(s).toHtmlEscaped(); }

}  // namespace

QString speedFiguresHtml(const std::string& whole, const std::string& fraction, int pixels) {
    QString html = QStringLiteral("<span style=\"font-size:%1px; font-weight:100; letter-spacing:-3px\">%2</span>")
                       .arg(pixels)
                       .arg(escaped(whole));
    if (!fraction.empty())
        html += QStringLiteral("<span style=\"font-size:%1px; font-weight:100; letter-spacing:-2px\">%2</span>")
                    .arg(static_cast<int>(pixels * 0.8 + 0.5))
                    .arg(escaped(fraction));
    return html;
}

void showCameraProblem(ui::Screen* screen, const std::string& message) {
    QString sentence = QString::fromStdString(message);  // the capture layer words it for the log
    if (!sentence.isEmpty()) sentence[0] = sentence[0].toUpper();
    showTranslatableAlert(screen, QStringLiteral("Camera problem"), sentence, true);
}

bool leftItsStack(const ui::Screen* screen) {
    const ui::Navigator* navigator = screen->navigator();
    if (navigator == nullptr) return false;
    const auto stack = navigator->screens();
    return std::find(stack.begin(), stack.end(), screen) == stack.end();
}

}  // namespace kit
