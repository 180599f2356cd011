#pragma once
// The remote camera's set-up hint is shown on the first two visits; "remoteCamInfo" counts them.
namespace store {
class UserDefaults;
}

namespace meters {

inline constexpr char kRemoteCamInfoKey[] = "remoteCamInfo";
inline constexpr char kRemoteCamHintTitle[] = "Remote Cam";
inline constexpr char kRemoteCamHintText[] =
    "Open Duroz I: Set Up and scroll down to the bottom and turn on the remote camera. \n\nSee the Guide for more info";

// True when the hint is to be shown now (the count is then raised).
bool takeRemoteCamHint(store::UserDefaults& defaults);

}  // namespace meters
