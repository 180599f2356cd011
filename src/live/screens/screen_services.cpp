/*
 * Hands the screens their defaults store and share sheet.
 */
#include "live/screens/screen_services.h"

#include "kit/widgets/program_services.h"
#include "platform/services/desktop_services.h"
#include "platform/store/user_defaults.h"

namespace live {
namespace {

// Held without ownership: whoever installs a sheet keeps it alive until it is replaced or reset to
// null.
services::ShareSheet* installedSheet = nullptr;

}  // namespace

store::UserDefaults& screenDefaults() { return kit::programDefaults(); }

services::ShareSheet& shareSheet() {
    static services::DesktopShareSheet desktop;
    return installedSheet != nullptr ? *installedSheet : desktop;
}

void setShareSheet(services::ShareSheet* sheet) { installedSheet = sheet; }

}  // namespace live
