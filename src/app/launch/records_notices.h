#pragma once
// What the user is told of the records file: that it was found damaged at start (what was kept and
// where the file as it was is), and that changes could not be saved (what, where, why).
#include <optional>
#include <string>
#include <vector>

#include "platform/store/user_defaults.h"

namespace app {

struct RecordsNotice {
    std::string title;
    std::string message;
};

// None when the file was read whole.
std::optional<RecordsNotice> damagedRecordsNotice(const store::LoadDamage& damage);

// What of the platform settings was ignored (each with its reason); none when nothing was.
std::optional<RecordsNotice> ignoredSettingsNotice(const std::vector<std::string>& ignored);

// Which save results are told: a failure, and again when its reason changes; none while the same
// failure repeats, and a new one once a save has succeeded in between. Main queue only.
class SaveFailureNotices {
public:
    std::optional<RecordsNotice> after(const store::SaveResult& result);

private:
    std::string told_;  // the failure last told, until a save succeeds
};

}  // namespace app
