#include "kit/widgets/program_services.h"

#include <chrono>

namespace kit {
namespace {

ProgramServices& installed() {
    static ProgramServices services;
    return services;
}

}  // namespace

const ProgramServices& programServices() { return installed(); }

void setProgramServices(ProgramServices services) { installed() = std::move(services); }

double wallClockNow() {
    if (installed().wallClock) return installed().wallClock();
    return std::chrono::duration<double>(std::chrono::system_clock::now().time_since_epoch()).count();
}

}  // namespace kit
