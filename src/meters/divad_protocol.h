#pragma once
// What the two timing devices say to each other, and the words their screens show. Each message is
// one UTF-8 text, fields separated by ";", field 0 the verb; numbers are written and read with "."
// as the decimal mark whatever the locale.
//
//   "sync"                    finish device -> start device, unreliable: a clock sample, please
//   "sync;T;t1;t2"            start device -> finish device, unreliable: the answer. T is the start
//                             device's clock with three decimals (what older readers take), t1 the
//                             asker's own send stamp of the "sync" it answers, echoed, and t2 the
//                             start device's receive stamp of it, both exact. The echo ties the
//                             answer to its "sync": a late or repeated answer is not taken.
//   "active;"                 either device, reliable: armed; the peer arms too
//   "start;T;t;u"             start device, reliable: the moment its object's front reached the
//                             line, on its own clock, with three decimals (what older readers
//                             take) and exact, and how far that may be off (s); older writers
//                             send no u (and no t)
//   "result;V;unit;v"         finish device, reliable: the value shown, with three decimals (what
//                             older readers take), its unit text and the value exact, so both
//                             devices show the same figures
//
// Everything a peer sends is checked before it is used: its size, its number of fields, that every
// number is finite, that a result is not below 0 and that its unit text shows as it reads. What does
// not pass is not used; a start or a result that does not is refused in words on the screen.
#include <cstddef>
#include <optional>
#include <string>
#include <string_view>

namespace meters {

inline constexpr char kStartSenderName[] = "StartSender";  // the start device's peer name
inline constexpr char kDiravEroviName[] = "DiravErovi";    // the finish device's peer name
inline constexpr char kTimingService[] = "quorvex";

// A start time older than this when it arrives is no crossing's: longer than anything takes to
// cross between two devices within reach of each other.
inline constexpr double kMaxStartAge = 600;  // s

// A longer text is no message of ours.
inline constexpr size_t kMaxTimingMessageBytes = 160;
inline constexpr size_t kMaxUnitTextBytes = 16;

// What the screens show of the link and the timing (the info label and the sync text).
inline constexpr char kBroadcastingText[] = "Start Sender broadcasting availability";
inline constexpr char kLinkConnectedText[] = "Connected";
inline constexpr char kConnectionLostText[] = "Connection Lost";
inline constexpr char kNotSynchronizedText[] = "Not synchronized";
inline constexpr char kStartSenderFoundText[] = "Start Sender found. \nTap the 'Synchronize' button";
inline constexpr char kLostStartSenderText[] =
    "Lost connection to Start Sender. Tap 'Reconnect' on Start Sender and resync";
inline constexpr char kNoConnectionText[] = "No connection with Start Sender";
inline constexpr char kNotInRangeSenderText[] = "No Start Sender in range";
inline constexpr char kSenderConnectedText[] = "Start Sender connected";
inline constexpr char kSynchronizingText[] = "Synchronizing ....";
inline constexpr char kSearchingText[] = "Searching for Start Sender";
inline constexpr char kReadyToReceiveText[] = "Ready to receive start time from Start Sender";
inline constexpr char kStartReceivedText[] = "Start time received";
inline constexpr char kStartSentText[] = "Start time sent";
inline constexpr char kSpeedReceivedText[] = "Speed received";
inline constexpr char kNoStartTimeText[] = "No start time received";
// The interval was not above 0 (the start came after the finish on the synchronised clock).
inline constexpr char kNoIntervalText[] = "Start time is not before the finish";
// The start device saw its crossing but could not hand the start time to the link.
inline constexpr char kStartNotSentText[] = "Start time not sent: no connection";
// A start time came while this device was not armed (its finish crossing came first, or STOP):
// nothing is timed from it.
inline constexpr char kStartWhileDisarmedText[] = "Start time received while not armed: not timed";
// What a peer sent that is refused: the words, then the reason.
inline constexpr char kStartRefusedText[] = "Start time refused: ";
inline constexpr char kResultRefusedText[] = "Speed refused: ";
// An armed device saw something cross its line that changed the band too little to trigger.
inline constexpr char kTooLittleChangedText[] =
    "Something crossed, but changed the band too little to trigger: raise the sensitivity";

// "Synchronizing....... \nMax error (clock difference) < N ms" with fewer than 12 samples, else
// "Ready to run. <grade>\nMax error (clock difference) < N ms \nSynchronization continues". N is
// the whole milliseconds above the error, so the line stays true and never reads "< 0 ms".
std::string syncProgressText(size_t samples, double errorSeconds, double frameSeconds);
// How the clock's error compares with a frame time of the camera: "Good accuracy" within a quarter
// of it (the clock then adds no more than placing a crossing between frames does), "Acceptable
// accuracy" within a whole one, else "Low accuracy".
std::string syncGrade(double errorSeconds, double frameSeconds);
// The "Error when searching for Start Sender: ..." text.
std::string browsingErrorText(const std::string& error);

// Writers.
std::string syncRequest();  // "sync"
std::string syncAnswer(double senderTime, double askerSentAt, double receivedAt);
std::string activeMessage();  // "active;"
// "start;%.3f;exact", and ";placing" when the placing's uncertainty is known.
std::string startMessage(double triggerTime, std::optional<double> placing = std::nullopt);
std::string resultMessage(double value, std::string_view unitText);  // "result;%.3f;unit;exact"

// A received message, checked.
struct TimingMessage {
    enum class Verb { sync, active, start, result };
    Verb verb = Verb::sync;
    // sync: an answer carries all three (a request none); start: time (the exact one when sent)
    // and, when sent, placing (0 to 1 s); result: value and unit.
    std::optional<double> senderTime, askerSentAt, receivedAt;
    double time = 0;
    std::optional<double> placing;
    double value = 0;
    std::string unit;
};

// None for anything that is not one of the messages above, well formed: an unknown verb, too long
// a text, a wrong count of fields, a number that does not read or is not finite, a result below 0,
// too long a unit or one with control characters, line breaks or direction marks in it. The reason
// goes to `error`.
std::optional<TimingMessage> readTimingMessage(std::string_view text, std::string* error = nullptr);
// The verb a text begins with, when it is one of ours (whether or not the rest is well formed).
std::optional<TimingMessage::Verb> timingVerb(std::string_view text);

}  // namespace meters
