#pragma once
// The texts the meter sends its remote still camera, and how the camera reads them: fields
// separated by "#", field 0 the verb; the peers' names and what each end shows of the link.
#include <string>
#include <string_view>
#include <vector>

namespace meters {

inline constexpr char kSpeedMName[] = "SpeedM";        // the meter's peer name
inline constexpr char kRemoteCamName[] = "RemoteCam";  // the remote camera's peer name

// What the meter shows of its link: an icon each for connecting, connected and lost.
inline constexpr char kCameraYellow[] = "camera_yellow.png";
inline constexpr char kCameraGreen[] = "camera_green.png";
inline constexpr char kCameraRed[] = "camera_red.png";
// What the remote camera shows of its link.
inline constexpr char kFoundText[] = "Found Duroz I";
inline constexpr char kNotInRangeText[] = "No Duroz I in range";
inline constexpr char kConnectedText[] = "Connected";
// A message with more fields than any verb uses is not one of ours.
inline constexpr size_t kMaxRemoteFields = 8;

std::string resetMessage();                   // "reset"
std::string shootMessage(bool fromRight);     // "shoot#0" or "shoot#1"
// "speed#<speed> <unit>#<date stamp>"
std::string speedMessage(std::string_view speedText, std::string_view unitText, std::string_view dateStamp);
// "Quorvex " followed by the moment's date and time in medium style.
std::string remoteDateStamp(double secondsSince1970);

// The fields of a received text; empty when it has more than kMaxRemoteFields.
std::vector<std::string> remoteFields(std::string_view text);

// A field read as a yes/no the lenient way: leading blanks, a sign and zeros are skipped, then
// "Y", "y", "T", "t" or a digit 1 to 9 reads as yes; anything else as no.
bool fieldAsBool(std::string_view field);

// Peer names compared without regard to letter case (ASCII).
bool sameNameIgnoringCase(std::string_view a, std::string_view b);

}  // namespace meters
