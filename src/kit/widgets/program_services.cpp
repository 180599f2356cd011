/*
 * Keeps the installed services in static storage and falls back to the system's or desktop's own
 * where none is installed. The choice is made at each call, so a replacement counts from the next
 * call on, but a reference obtained earlier still points to the former object.
 */
#include "kit/widgets/program_services.h"

#include <chrono>

#include "platform/services/desktop_services.h"
#include "platform/store/user_defaults.h"

namespace kit {
namespace {

ProgramServices& installed() {
    static ProgramServices services;
    return services;
}

// Plain pointers without ownership: whoever installs an object must keep it alive until it is
// replaced or reset to null.
services::ShareSheet* installedSheet = nullptr;
services::MailComposer* installedComposer = nullptr;

}  // namespace

const ProgramServices& programServices() { return installed(); }

// Replaces the whole set, so a member left unset becomes null again.
void setProgramServices(ProgramServices services) { installed() = std::move(services); }

store::UserDefaults& programDefaults() {
    store::UserDefaults* defaults = installed().defaults;
    return defaults != nullptr ? *defaults : store::UserDefaults::standard();
}

double wallClockNow() {
    if (installed().wallClock) return installed().wallClock();
    return std::chrono::duration<double>(std::chrono::system_clock::now().time_since_epoch()).count();
}

services::ShareSheet& shareSheet() {
    static services::DesktopShareSheet desktop;
    return installedSheet != nullptr ? *installedSheet : desktop;
}

void setShareSheet(services::ShareSheet* sheet) { installedSheet = sheet; }

services::MailComposer& mailComposer() {
    static services::XdgMailComposer desktop;
    return installedComposer != nullptr ? *installedComposer : desktop;
}

void setMailComposer(services::MailComposer* composer) { installedComposer = composer; }

}  // namespace kit
