#pragma once
// The speech synthesiser and the photo album of the Duroz I screens: the program's own, made once
// and kept for the program's life (an utterance or a save in flight finishes after its screen is
// gone). Tests install their fakes; null goes back to the program's. Main thread only.
namespace services {
class PhotoLibrary;
class Speaker;
}  // namespace services

namespace meters {

services::Speaker& meterSpeaker();
services::PhotoLibrary& meterPhotos();
void setMeterSpeaker(services::Speaker* speaker);
void setMeterPhotos(services::PhotoLibrary* photos);

}  // namespace meters
