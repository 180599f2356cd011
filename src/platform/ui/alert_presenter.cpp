#include <memory>

#include "platform/ui/alert.h"
#include "platform/ui/qt_alert_presenter.h"

namespace ui {
namespace {

AlertPresenter* installed = nullptr;  // main thread only, like the alerts themselves

}  // namespace

AlertPresenter& alerts() {
    if (installed == nullptr) {
        static QtAlertPresenter fallback;
        return fallback;
    }
    return *installed;
}

void setAlertPresenter(AlertPresenter* presenter) { installed = presenter; }

}  // namespace ui
