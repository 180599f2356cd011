#include "kit/widgets/program_services.h"

#include <chrono>

#include "platform/store/user_defaults.h"

namespace kit {
namespace {

ProgramServices& installed() {
    static ProgramServices services;
    return services;
}

}  // namespace

const ProgramServices& programServices() { return installed(); }

void setProgramServices(ProgramServices services) { installed() = std::move(services); }

store::UserDefaults& programDefaults() {
    store::UserDefaults* defaults = installed().defaults;
    return defaults != nullptr ? *defaults : store::UserDefaults::standard();
}

double wallClockNow() {
    if (installed().wallClock) return installed().wallClock();
    return std::chrono::duration<double>(std::chrono::system_clock::now().time_since_epoch()).count();
}

}  // namespace kit
