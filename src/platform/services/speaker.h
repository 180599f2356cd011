#pragma once
// Speaks short texts such as a measured speed.
#include <memory>
#include <string>
#include <vector>

namespace services {

class Speaker {
public:
    virtual ~Speaker() = default;
    // Queues `text` to be spoken at `rate` (0 slowest .. 1 fastest, 0.5 normal). Returns at once.
    virtual void speak(const std::string& text, float rate) = 0;
};

// The speech synthesiser. With audio switched off, or where no audio output can be opened, it speaks
// nothing and says so once in the debug log.
std::unique_ptr<Speaker> makeSpeaker(bool audioEnabled);

// Keeps what would have been spoken (for tests).
class RecordingSpeaker final : public Speaker {
public:
    struct Utterance {
        std::string text;
        float rate;
    };
    void speak(const std::string& text, float rate) override { spoken.push_back({text, rate}); }
    std::vector<Utterance> spoken;
};

}  // namespace services
