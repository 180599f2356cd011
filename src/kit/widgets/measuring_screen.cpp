#include "kit/widgets/measuring_screen.h"

#include <QPointer>
#include <QStringList>
#include <QVariant>
#include <algorithm>

#include "kit/widgets/translation_sheet.h"
#include "platform/ui/navigator.h"
#include "platform/ui/screen.h"

namespace kit {

void showCameraProblem(ui::Screen* screen, const std::string& message) {
    QString sentence = QString::fromStdString(message);  // the capture layer words it for the log
    if (!sentence.isEmpty()) sentence[0] = sentence[0].toUpper();
    // One alert at a time for the same problem: what keeps asking (a watch's "start" with no
    // camera) does not stack alerts that must be closed one by one.
    static const char* const kOpen = "quorvexCameraProblems";
    QStringList open = screen->property(kOpen).toStringList();
    if (open.contains(sentence)) return;
    open.append(sentence);
    screen->setProperty(kOpen, open);
    QPointer<ui::Screen> guard(screen);
    showTranslatableAlert(screen, QStringLiteral("Camera problem"), sentence, true, [guard, sentence] {
        if (guard.isNull()) return;
        QStringList still = guard->property(kOpen).toStringList();
        still.removeOne(sentence);
        guard->setProperty(kOpen, still);
    });
}

bool leftItsStack(const ui::Screen* screen) {
    const ui::Navigator* navigator = screen->navigator();
    if (navigator == nullptr) return false;
    const auto stack = navigator->screens();
    return std::find(stack.begin(), stack.end(), screen) == stack.end();
}

}  // namespace kit
