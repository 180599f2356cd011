/*
 * Reads the stored count and raises it while it is below 2, then leaves it alone.
 */
#include "meters/remote_cam_hint.h"

#include "platform/store/user_defaults.h"

namespace meters {

bool takeRemoteCamHint(store::UserDefaults& defaults) {
    const int64_t shown = defaults.integer(kRemoteCamInfoKey);
    if (shown > 1) return false;
    defaults.set(kRemoteCamInfoKey, store::Value(shown + 1));
    return true;
}

}  // namespace meters
