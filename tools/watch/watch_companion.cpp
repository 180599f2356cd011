/*
 * Translates between the meter's JSON messages and the companion's text lines, one function for
 * each direction. Neither keeps any state.
 */
#include "watch_companion.h"

#include <charconv>
#include <cmath>

namespace watch {

std::string displayLine(const net::Json& message) {
    // A known key beside others isn't shortened, so no field goes unseen.
    if (message.size() == 1) {
        if (const auto start = net::boolField(message, "start")) return std::string("start ") + (*start ? "1" : "0");
        if (const auto speed = net::numberField(message, "speedVal"); speed && std::isfinite(*speed)) {
            char text[32];
            // As a float the shortest digits suffice: 0.10000000149011612 prints as 0.1. to_chars
            // writes no terminator, hence result.ptr.
            const auto result = std::to_chars(text, text + sizeof text, static_cast<float>(*speed));
            return "speed " + std::string(text, result.ptr);
        }
    }
    // Invalid UTF-8 is replaced here, where dump would by default throw.
    return "message " + message.dump(-1, ' ', false, net::Json::error_handler_t::replace);
}

std::optional<net::Json> commandMessage(const std::string& line) {
    if (line == "start" || line == "stop") return net::Json{{"command", "start"}};
    if (line.rfind("send ", 0) == 0) {
        auto message = net::parseJson(line.substr(5), net::kDefaultJsonLimit);
        // The meter drops a companion whose message is over its limit.
        if (message && message->is_object() && message->dump().size() <= net::kMaxWatchMessageBytes) return message;
    }
    return std::nullopt;
}

}  // namespace watch
