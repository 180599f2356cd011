#include "meters/divad_protocol.h"

#include <algorithm>
#include <cmath>
#include <vector>

#include "platform/core/error_out.h"
#include "platform/text/characters.h"
#include "platform/text/plain_number.h"

namespace meters {

namespace {

constexpr size_t kMaxTimingFields = 4;  // the longest message, the sync answer

// The fields of a text; none when it has more than kMaxTimingFields.
std::optional<std::vector<std::string_view>> timingFields(std::string_view text) {
    std::vector<std::string_view> fields;
    size_t start = 0;
    for (;;) {
        if (fields.size() == kMaxTimingFields) return std::nullopt;
        const size_t semicolon = text.find(';', start);
        fields.push_back(text.substr(start, semicolon == std::string_view::npos ? std::string_view::npos
                                                                                 : semicolon - start));
        if (semicolon == std::string_view::npos) return fields;
        start = semicolon + 1;
    }
}

// Exact stamps travel as the shortest text that reads back to the same double.
std::string exact(double v) { return text::writeNumber(v); }

}  // namespace

std::string syncGrade(double errorSeconds, double frameSeconds) {
    if (!(errorSeconds <= frameSeconds)) return "Low accuracy";
    if (errorSeconds > frameSeconds / 4) return "Acceptable accuracy";
    return "Good accuracy";
}

std::string syncProgressText(size_t samples, double errorSeconds, double frameSeconds) {
    // The next whole millisecond above the error: "< 1 ms" for 0.3 ms, "< 5 ms" for 4 ms.
    const std::string ms = text::writeFixed(std::floor(std::max(errorSeconds, 0.0) * 1000) + 1, 0);
    if (samples < 12) return "Synchronizing....... \nMax error (clock difference) < " + ms + " ms";
    return "Ready to run. " + syncGrade(errorSeconds, frameSeconds) + "\nMax error (clock difference) < " + ms +
           " ms \nSynchronization continues";
}

std::string browsingErrorText(const std::string& error) { return "Error when searching for Start Sender: " + error; }

std::string syncRequest() { return "sync"; }

std::string syncAnswer(double senderTime, double askerSentAt, double receivedAt) {
    return "sync;" + text::writeFixed(senderTime, 3) + ";" + exact(askerSentAt) + ";" + exact(receivedAt);
}

std::string activeMessage() { return "active;"; }

std::string startMessage(double triggerTime, std::optional<double> placing) {
    std::string m = "start;" + text::writeFixed(triggerTime, 3) + ";" + exact(triggerTime);
    if (placing) m += ";" + exact(*placing);
    return m;
}

std::string resultMessage(double value, std::string_view unitText) {
    std::string m = "result;" + text::writeFixed(value, 3) + ";";
    m.append(unitText).append(";").append(exact(value));
    return m;
}

std::optional<TimingMessage::Verb> timingVerb(std::string_view text) {
    const std::string_view verb = text.substr(0, text.find(';'));
    if (verb == "sync") return TimingMessage::Verb::sync;
    if (verb == "active") return TimingMessage::Verb::active;
    if (verb == "start") return TimingMessage::Verb::start;
    if (verb == "result") return TimingMessage::Verb::result;
    return std::nullopt;
}

std::optional<TimingMessage> readTimingMessage(std::string_view text, std::string* error) {
    if (text.size() > kMaxTimingMessageBytes) {
        core::setError(error, "the message is too long");
        return std::nullopt;
    }
    const auto fields = timingFields(text);
    if (!fields) {
        core::setError(error, "the message has too many fields");
        return std::nullopt;
    }
    const std::vector<std::string_view>& f = *fields;
    const auto refuse = [&](const char* why) {
        core::setError(error, why);
        return std::nullopt;
    };
    TimingMessage m;
    if (f[0] == "sync") {
        m.verb = TimingMessage::Verb::sync;
        if (f.size() == 1) return m;  // a request
        // An answer: the time, and with our peers the echo and the receive stamp.
        if (f.size() == 3) return refuse("the clock answer has three fields");
        m.senderTime = text::readDouble(f[1]);
        if (!m.senderTime) return refuse("the clock answer's time is not a number");
        if (f.size() == 4) {
            m.askerSentAt = text::readDouble(f[2]);
            m.receivedAt = text::readDouble(f[3]);
            if (!m.askerSentAt || !m.receivedAt) return refuse("the clock answer's stamps are not numbers");
        }
        return m;
    }
    if (f[0] == "active") {
        // "active;" as written; a bare "active" is the same message.
        if (f.size() > 2 || (f.size() == 2 && !f[1].empty())) return refuse("the arming carries fields");
        m.verb = TimingMessage::Verb::active;
        return m;
    }
    if (f[0] == "start") {
        if (f.size() < 2 || f.size() > 4) return refuse("the start has no time or too many fields");
        // The exact time where it came along; the three-decimal one from an older writer.
        const auto time = text::readDouble(f[f.size() >= 3 ? 2 : 1]);
        if (!time) return refuse("the time is not a number");
        if (f.size() == 4) {
            // A crossing is placed between two frames: never more than a second off.
            const auto placing = text::readDouble(f[3]);
            if (!placing || !(*placing >= 0 && *placing <= 1)) return refuse("the crossing's uncertainty is not between 0 and 1 s");
            m.placing = *placing;
        }
        m.verb = TimingMessage::Verb::start;
        m.time = *time;
        return m;
    }
    if (f[0] == "result") {
        if (f.size() < 3) return refuse("the result has no unit");
        // The exact value where it came along; the three-decimal one from an older writer.
        const auto value = text::readDouble(f[f.size() == 4 ? 3 : 1]);
        if (!value) return refuse("the value is not a number");
        // No speed or time below 0 is measured (0 is what a distance of 0 gives).
        if (*value < 0) return refuse("the value is below 0");
        if (f[2].size() > kMaxUnitTextBytes) return refuse("the unit is too long");
        // The unit goes onto the screen beside the value: it must show as it reads.
        if (!text::showsAsWritten(f[2])) return refuse("the unit holds control characters, line breaks or direction marks");
        m.verb = TimingMessage::Verb::result;
        m.value = *value;
        m.unit = std::string(f[2]);
        return m;
    }
    core::setError(error, "not a timing message");
    return std::nullopt;
}

}  // namespace meters
