#pragma once
// Peer links of several devices inside one process, on a virtual clock: what one link sends
// arrives at the others when the network's owner delivers it, at the time the path between them
// says, stamped with each device's own clock. Discovery, invitations and state changes travel the
// same way, at once (the next delivery). Everything runs on the owner's thread, one event at a
// time, so a replay or a test runs two devices lock-stepped and gives the same answers each run.
//
// One thread only: the links, their events and deliver() all run on the owner's thread.
#include <cstdint>
#include <functional>
#include <limits>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "platform/net/peer_link.h"

namespace net {

class VirtualNetwork {
public:
    // The delays of one datagram's copies, each delivered (none: lost; two: a duplicate).
    using DatagramDelays = std::function<std::vector<double>(double sentAt)>;
    struct Path {
        DatagramDelays datagrams = [](double) { return std::vector<double>{0.001}; };
        double reliableDelay = 0.001;  // in order
    };
    // A device: its clock as a function of the network's time.
    using Clock = std::function<double(double networkTime)>;

    explicit VirtualNetwork(std::function<double()> now);
    ~VirtualNetwork();

    // Links made by this factory belong to one device, `device`, reading `clock`.
    PeerLinkFactory factory(const std::string& device, Clock clock);
    // The path from one device to another (by the names given to factory()).
    void setPath(const std::string& from, const std::string& to, Path path);

    // The network's time; while an event is delivered, that event's time.
    double now() const;
    // When the next event falls due (infinity when none waits).
    double nextDue() const;
    // Delivers every event due by `time`, in the order they fall due; returns how many.
    int deliver(double time);

    struct Link;

private:
    friend struct Link;
    void schedule(double due, std::function<void()> fn);
    Link* find(const std::string& uid) const;
    const Path& path(const std::string& from, const std::string& to) const;

    std::function<double()> now_;
    std::optional<double> delivering_;
    std::vector<Link*> links_;
    std::multimap<std::pair<double, uint64_t>, std::function<void()>> events_;
    std::map<std::pair<std::string, std::string>, Path> paths_;
    Path defaultPath_;
    uint64_t order_ = 0;
    uint64_t nextUid_ = 0;
    std::shared_ptr<bool> alive_ = std::make_shared<bool>(true);
};

}  // namespace net
