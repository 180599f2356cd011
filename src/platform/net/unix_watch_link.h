#pragma once
// The watch link on a local (Unix) socket in the user's runtime folder. One companion at a time;
// a second one is turned away while the first stays, and so is a program of another user. The
// folder must be the user's own (a real folder, mode 0700): any other is refused with a log line,
// and the link stays unpaired. A companion that sends something other than length-prefixed JSON
// objects of at most 4 KiB, or does not begin with the join, is dropped with a log line.
#include <filesystem>
#include <memory>

#include "platform/net/watch_link.h"

namespace net {

class UnixWatchLink final : public WatchLink {
public:
    // Listens at `path` (its folder is made if missing). A stale socket or stray file left there
    // is replaced; a live socket (another meter listening) is left alone, without waiting on it,
    // and this link stays unpaired.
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
