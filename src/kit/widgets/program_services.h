#pragma once
// The services the screens share, installed once by the program's entry before the first screen
// is made (screens are made by the scene registry, which passes them nothing). Tests install
// fakes. Main thread only.
#include <functional>

namespace net {
class HttpClient;
}
namespace services {
class MailComposer;
class ShareSheet;
class UrlOpener;
}
namespace store {
class UserDefaults;
}

namespace kit {

struct ProgramServices {
    store::UserDefaults* defaults = nullptr;  // the program's records
    net::HttpClient* http = nullptr;          // translation, store lookup, web pages
    services::UrlOpener* urlOpener = nullptr; // store pages and links opened with the desktop
    std::function<double()> wallClock;        // seconds since 1970
};

// What is installed; every member is null (and the clock empty) until then.
const ProgramServices& programServices();
void setProgramServices(ProgramServices services);

// The installed records, else the program's standard ones.
store::UserDefaults& programDefaults();

// The wall clock of the installed services, else the system's.
double wallClockNow();

// Where exported files are shared: the installed sheet, else the desktop's. Null goes back to the
// desktop's.
services::ShareSheet& shareSheet();
void setShareSheet(services::ShareSheet* sheet);

// Where mail is written: the installed composer, else the desktop's (xdg-email). Null goes back
// to the desktop's.
services::MailComposer& mailComposer();
void setMailComposer(services::MailComposer* composer);

}  // namespace kit
