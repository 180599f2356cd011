#pragma once
// What the companion shows for each message from the meter, one line each:
//   {"start": true|false}  -> "start 1" / "start 0"
//   {"speedVal": number}   -> "speed <value>"
//   anything else          -> "message <json>"
// A value of the wrong type, or a speed that is not a finite number, shows as "message <json>".
#include <optional>
#include <string>

#include "platform/net/json.h"
#include "platform/net/watch_link.h"

namespace watch {

std::string displayLine(const net::Json& message);

// The dictionary a command line sends, or null for an unknown command. "start" and "stop" both
// send the meter's start/stop toggle; "send <json object>" sends that object as it stands, when
// it fits in the meter's limit for one message.
std::optional<net::Json> commandMessage(const std::string& line);

}  // namespace watch
