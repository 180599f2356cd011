/*
 * Builds, stores and reads back the lines of the speed log. A result becomes a SpeedLogLine, is
 * joined into one text and appended to the log; its image name is added later by finding that same
 * text again. Readers load the raw texts and split them into fields.
 */
#include "meters/speed_log.h"

#include "kit/number_texts.h"
#include "platform/store/entry_log.h"
#include "platform/store/user_defaults.h"
#include "platform/text/date_text.h"

namespace meters {

// This text also serves as the key when an image name is added, so a change to its layout keeps
// lines already stored from being matched.
std::string speedLogText(const SpeedLogLine& l) {
    std::string text = l.date + ";" + l.time + ";" + l.speed + ";" + l.unit + ";" + l.distance + ";" + l.direction +
                       ";" + l.error;
    if (!l.image.empty()) text += ";" + l.image;
    return text;
}

std::vector<std::string> speedLogFields(const std::string& line) {
    // Empty fields are kept and an empty line still gives one empty field, so the result is never
    // empty: "a;;b" gives three fields, "a;" gives two.
    std::vector<std::string> fields;
    size_t start = 0;
    for (;;) {
        const size_t end = line.find(';', start);
        fields.push_back(line.substr(start, end == std::string::npos ? std::string::npos : end - start));
        if (end == std::string::npos) break;
        start = end + 1;
    }
    return fields;
}

SpeedLogLine makeSpeedLogLine(double now, const std::string& speedText, const std::string& unit, double distance,
                              bool fromRight, double fitError) {
    SpeedLogLine l;
    l.date = text::formatDate(now, text::DateStyle::mediumStyle, text::DateStyle::none);
    l.time = text::formatDate(now, text::DateStyle::none, text::DateStyle::mediumStyle);
    l.speed = speedText;
    l.unit = unit;
    l.distance = kit::deciMal(float(distance), 1);
    l.direction = fromRight ? "Left" : "Right";
    l.error = kit::deciMal(float(fitError), 1);
    return l;
}

store::EntryLog& speedLog(store::UserDefaults& defaults) { return defaults.log(kSpeedLogKey); }

void appendSpeedLog(store::UserDefaults& defaults, const SpeedLogLine& line) {
    speedLog(defaults).append(speedLogText(line));
}

void nameSpeedLogImage(store::UserDefaults& defaults, const SpeedLogLine& line, const std::string& imageName,
                       std::function<void(bool named)> done) {
    SpeedLogLine unnamed = line;
    // The search text must be the line as first stored, without an eighth field, even if the
    // caller's copy already carries an image name.
    unnamed.image.clear();
    SpeedLogLine named = unnamed;
    named.image = imageName;
    speedLog(defaults).replaceFirst(speedLogText(unnamed), speedLogText(named), std::move(done));
}

void clearSpeedLog(store::UserDefaults& defaults) { speedLog(defaults).clear(); }

std::optional<std::vector<std::string>> loadSpeedLog(store::UserDefaults& defaults) {
    std::vector<std::string> lines;
    for (const store::Value& v : speedLog(defaults).entries()) {
        const std::string* text = v.get<std::string>();
        // One element that is not text rejects the whole log instead of being skipped, so callers
        // never get a partial list.
        if (!text) return std::nullopt;
        lines.push_back(*text);
    }
    return lines;
}

}  // namespace meters
