#pragma once
// The watch link: a session with a companion program that stands in for the watch. "Paired and
// installed" means a companion has joined. Messages are dictionaries (JSON objects) both ways.
// Events arrive on the link's own thread.
#include <filesystem>
#include <functional>
#include <memory>

#include "platform/net/json.h"

namespace net {

struct WatchEvents {
    std::function<void(bool joined)> pairing;            // a companion joined (true) or left (false)
    std::function<void(const Json& message)> received;   // always a JSON object
};

class WatchLink {
public:
    // No event is delivered once the destructor has returned.
    virtual ~WatchLink() = default;
    virtual bool paired() const = 0;
    // Sends a dictionary to the companion. Safe from any thread; false when none has joined.
    virtual bool send(const Json& message) = 0;
};

using WatchLinkFactory = std::function<std::unique_ptr<WatchLink>(WatchEvents events)>;

// Largest message either side takes.
inline constexpr size_t kMaxWatchMessageBytes = 4096;

// The handshake: a companion's first message is {"join": true}; the meter answers {"joined": true}
// when it takes the companion, or closes the connection when it has one already. Until then the
// connection is no companion (a program that only looks whether a meter is there never becomes one).
bool isWatchJoin(const Json& message);
bool isWatchJoined(const Json& message);
inline const char* const kWatchJoinKey = "join";
inline const char* const kWatchJoinedKey = "joined";

// Where the meter listens and the companion joins: "watch.sock" in the user's own runtime folder.
std::filesystem::path defaultWatchSocketPath();

}  // namespace net
