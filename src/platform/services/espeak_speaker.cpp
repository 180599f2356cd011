#include <algorithm>
#include <cmath>
#include <espeak-ng/speak_lib.h>

#include "platform/core/log.h"
#include "platform/dispatch/serial_queue.h"
#include "platform/services/speaker.h"

namespace services {
namespace {

// espeak-ng keeps global state and is not thread-safe: everything runs on one serial queue.
class EspeakSpeaker final : public Speaker {
public:
    explicit EspeakSpeaker(bool audioEnabled) : audioEnabled_(audioEnabled), queue_("speech") {}

    ~EspeakSpeaker() override {
        queue_.stop();
        if (ready_) espeak_Terminate();
    }

    void speak(const std::string& text, float rate) override {
        queue_.async([this, text, rate] { say(text, rate); });
    }

private:
    // The synthesiser's rate 0..1 (0.5 normal) in words per minute: 0.5 gives espeak's normal 175.
    static int wordsPerMinute(float rate) {
        const float r = std::isfinite(rate) ? std::clamp(rate, 0.0f, 1.0f) : 0.5f;
        return static_cast<int>(std::lround(80 + r * 190));
    }

    bool start() {
        if (ready_ || failed_) return ready_;
        if (!audioEnabled_) {
            qlog::line("speech: audio is switched off; nothing is spoken");
            failed_ = true;
            return false;
        }
        if (espeak_Initialize(AUDIO_OUTPUT_SYNCH_PLAYBACK, 0, nullptr, 0) < 0) {
            qlog::line("speech: no audio output could be opened; nothing is spoken");
            failed_ = true;
            return false;
        }
        ready_ = true;
        return true;
    }

    void say(const std::string& text, float rate) {
        if (!start()) return;
        espeak_SetParameter(espeakRATE, wordsPerMinute(rate), 0);
        const espeak_ERROR err = espeak_Synth(text.c_str(), text.size() + 1, 0, POS_CHARACTER, 0,
                                              espeakCHARS_UTF8, nullptr, nullptr);
        if (err != EE_OK) {
            // Initialising succeeds without a sound card; the first utterance is where it shows.
            qlog::line("speech: no audio output could be opened (espeak error " + std::to_string(err) +
                       "); nothing is spoken");
            failed_ = true;
        }
    }

    const bool audioEnabled_;
    bool ready_ = false;   // touched on the queue only
    bool failed_ = false;  // touched on the queue only
    dispatch::SerialQueue queue_;
};

}  // namespace

std::unique_ptr<Speaker> makeSpeaker(bool audioEnabled) { return std::make_unique<EspeakSpeaker>(audioEnabled); }

}  // namespace services
