#pragma once
// The device class of Live Speed: a phone of generation 11 or later, or a tablet of generation 7
// or later, runs detection at the full frame rate and gives up on a lost person sooner.
#include <string_view>

namespace live {

// From a model identifier such as "iPhone11,2": the part before the first ",", its family
// prefix and the generation number after it. Anything else is not a new device.
bool isNewDevice(std::string_view machine);

// Frames per second the camera is asked for: 25 against 50 Hz flicker in object mode, else 30 on a
// new device or in object mode, 15 for car and human detection on older devices.
int liveFrameRate(int objectType, int flicker, bool newDevice);

}  // namespace live
