#pragma once
// The records and the share sheet the Live Speed screens use: the program's records (those the
// program installed, else the standard ones) and the desktop share sheet, unless a test installs
// others. Main thread only.
namespace services {
class ShareSheet;
}
namespace store {
class UserDefaults;
}

namespace live {

store::UserDefaults& screenDefaults();

services::ShareSheet& shareSheet();
// Null goes back to the desktop share sheet.
void setShareSheet(services::ShareSheet* sheet);

}  // namespace live
