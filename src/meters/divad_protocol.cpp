#include "meters/divad_protocol.h"

#include <cmath>
#include <vector>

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

std::string syncGrade(double errorSeconds) {
    if (errorSeconds > 0.03) return "Low accuracy";
    if (errorSeconds > 0.01) return "Acceptable accuracy";
    return "Good accuracy";
}

std::string syncProgressText(size_t samples, double errorSeconds) {
    const std::string ms = text::writeFixed(errorSeconds * 1000, 0);
    if (samples < 12) return "Synchronizing....... \nMax error (clock difference) < " + ms + " ms";
    return "Ready to run. " + syncGrade(errorSeconds) + "\nMax error (clock difference) < " + ms +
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

std::optional<TimingMessage> readTimingMessage(std::string_view text) {
    if (text.size() > kMaxTimingMessageBytes) return std::nullopt;
    const auto fields = timingFields(text);
    if (!fields) return std::nullopt;
    const std::vector<std::string_view>& f = *fields;
    TimingMessage m;
    if (f[0] == "sync") {
        m.verb = TimingMessage::Verb::sync;
        if (f.size() == 1) return m;  // a request
        // An answer: the time, and with our peers the echo and the receive stamp.
        if (f.size() == 3) return std::nullopt;
        m.senderTime = text::readDouble(f[1]);
        if (!m.senderTime) return std::nullopt;
        if (f.size() == 4) {
            m.askerSentAt = text::readDouble(f[2]);
            m.receivedAt = text::readDouble(f[3]);
            if (!m.askerSentAt || !m.receivedAt) return std::nullopt;
        }
        return m;
    }
    if (f[0] == "active") {
        // "active;" as written; a bare "active" is the same message.
        if (f.size() > 2 || (f.size() == 2 && !f[1].empty())) return std::nullopt;
        m.verb = TimingMessage::Verb::active;
        return m;
    }
    if (f[0] == "start") {
        if (f.size() < 2 || f.size() > 4) return std::nullopt;
        // The exact time where it came along; the three-decimal one from an older writer.
        const auto time = text::readDouble(f[f.size() >= 3 ? 2 : 1]);
        if (!time) return std::nullopt;
        if (f.size() == 4) {
            // A crossing is placed between two frames: never more than a second off.
            const auto placing = text::readDouble(f[3]);
            if (!placing || !(*placing >= 0 && *placing <= 1)) return std::nullopt;
            m.placing = *placing;
        }
        m.verb = TimingMessage::Verb::start;
        m.time = *time;
        return m;
    }
    if (f[0] == "result") {
        if (f.size() < 3 || f[2].size() > kMaxUnitTextBytes) return std::nullopt;
        // The exact value where it came along; the three-decimal one from an older writer.
        const auto value = text::readDouble(f[f.size() == 4 ? 3 : 1]);
        if (!value) return std::nullopt;
        m.verb = TimingMessage::Verb::result;
        m.value = *value;
        m.unit = std::string(f[2]);
        return m;
    }
    return std::nullopt;
}

}  // namespace meters
