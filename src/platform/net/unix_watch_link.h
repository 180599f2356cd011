#pragma once
// The watch link on a local (Unix) socket in the user's runtime folder. One companion at a time;
// a second one is turned away while the first stays. The folder is private to the user (0700).
// A companion that sends something other than length-prefixed JSON objects of at most 4 KiB is
// dropped with a log line.
#include <filesystem>
#include <memory>

#include "platform/net/watch_link.h"

namespace net {

class UnixWatchLink final : public WatchLink {
public:
    // Listens at `path`; a stale socket file left by an ended program is replaced, a live one
    // (another meter listening) is left alone and this link stays unpaired.
    UnixWatchLink(std::filesystem::path path, WatchEvents events);
    ~UnixWatchLink() override;

    bool paired() const override;
    bool send(const Json& message) override;
    bool listening() const;

    struct Impl;

private:
    std::shared_ptr<Impl> impl_;
};

WatchLinkFactory unixWatchLinkFactory(std::filesystem::path path);

}  // namespace net
