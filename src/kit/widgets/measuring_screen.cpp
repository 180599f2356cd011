#include "kit/widgets/measuring_screen.h"

#include <algorithm>

#include "kit/widgets/translation_sheet.h"
#include "platform/ui/navigator.h"
#include "platform/ui/screen.h"

namespace kit {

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
