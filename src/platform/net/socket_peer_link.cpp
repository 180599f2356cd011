/*
 * Runs a peer session over sockets: UDP beacons carry discovery, one TCP connection per peer
 * carries the handshake and reliable text as frames, and UDP datagrams with a per-session token
 * and key carry unreliable text. Most public calls post work to the session loop, which owns the
 * tables of known peers and connections. Datagram sends run on the caller's thread and, like the
 * getters for connected peers, use a snapshot kept under a mutex. The inviter connects and sends
 * an invite; the other end answers with an accept that carries the session token, and both then
 * count as connected. A second loop receives datagrams and matches them to that snapshot.
 */
#include "platform/net/socket_peer_link.h"

#include <algorithm>
#include <arpa/inet.h>
#include <atomic>
#include <cerrno>
#include <map>
#include <mutex>
#include <poll.h>
#include <random>
#include <sys/socket.h>
#include <unistd.h>

#include "platform/core/log.h"
#include "platform/core/rate_budget.h"
#include "platform/net/datagrams.h"
#include "platform/net/frames.h"
#include "platform/net/io_loop.h"
#include "platform/net/json.h"
#include "platform/net/sockets.h"
#include "platform/text/characters.h"

namespace net {
namespace {

constexpr size_t kTokenLength = 32;     // hex digits of a uid or session token
constexpr size_t kMaxNameBytes = 63;
// Limits the JSON of a beacon and of a control frame alike, and is also the smallest payload limit
// a connection's frame reader is given.
constexpr size_t kMaxControlBytes = 1024;
// The first byte of a frame's body tells its kind and the rest is the payload: the text "hi"
// travels as the body "dhi".
constexpr char kControl = 'c', kData = 'd', kKeepalive = 'k';

// Draws four 32-bit values and writes each as eight digits, lowest four bits first (0x1234abcd
// gives "dcba4321"), which makes the 32 characters isToken() asks for. The mutex is needed because
// all links and threads share the one device.
std::string randomHex() {
    static std::mutex mutex;
    static std::random_device device;
    std::lock_guard lock(mutex);
    static const char* digits = "0123456789abcdef";
    std::string s;
    for (size_t i = 0; i < kTokenLength / 8; ++i) {
        uint32_t v = device();
        for (int k = 0; k < 8; ++k, v >>= 4) s.push_back(digits[v & 0xF]);
    }
    return s;
}

bool isToken(std::string_view s) {
    return s.size() == kTokenLength &&
           std::all_of(s.begin(), s.end(), [](char c) { return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'f'); });
}

// A display name: short UTF-8 text that shows as it is.
bool isName(std::string_view s) { return !s.empty() && s.size() <= kMaxNameBytes && text::showsAsWritten(s); }

// Both sides hold network byte order, so they compare without conversion.
bool sameAddress(const sockaddr_in& a, const sockaddr_in& b) {
    return a.sin_addr.s_addr == b.sin_addr.s_addr && a.sin_port == b.sin_port;
}

// Shortages in this process or the kernel, not faults of one connection: the same call can succeed
// once something has been released.
bool outOfDescriptors(int error) { return error == EMFILE || error == ENFILE || error == ENOBUFS || error == ENOMEM; }

// The range is checked before narrowing, since 65537 would otherwise turn into port 1.
std::optional<uint16_t> portField(const Json& j, std::string_view key) {
    const auto v = integerField(j, key);
    if (!v || *v < 1 || *v > 65535) return std::nullopt;
    return static_cast<uint16_t>(*v);
}

Fd udpSocket() { return Fd(::socket(AF_INET, SOCK_DGRAM | SOCK_NONBLOCK | SOCK_CLOEXEC, 0)); }

}  // namespace

// Lives in a shared_ptr because posted tasks, timers and socket callbacks each capture one: the
// Impl stays alive until the last of them is gone.
struct SocketPeerLink::Impl : std::enable_shared_from_this<Impl> {
    // An outgoing connection goes connectingOut, awaitingAccept, connected; an incoming one goes
    // awaitingInvite, awaitingAnswer, connected. No phase is ever gone back to: a failure or
    // refusal closes the connection.
    enum class Phase { connectingOut, awaitingAccept, awaitingInvite, awaitingAnswer, connected };

    // One TCP connection from before its handshake until close(). Callbacks keep its id instead of
    // a pointer, because they may run after it has been erased.
    struct Conn {
        uint64_t id = 0;
        Fd fd;
        Phase phase = Phase::connectingOut;
        // Empty on an incoming connection until its invitation has passed the checks.
        PeerId peer;
        sockaddr_in address{};
        uint16_t peerDatagramPort = 0;
        // Chosen by the accepting end and sent in its acceptance; both ends then put it in their
        // datagrams to name the session.
        std::string token;
        // Datagrams: this end's key for what the peer sends, the peer's key for what goes to it
        // (none when the peer gave none: it then neither sends nor gets datagrams).
        std::string receiveKeyHex = randomHex();
        // Has to stay below the hex text, because members are initialised in the order they are
        // declared and this one reads it.
        DatagramKey receiveKey = *datagramKey(receiveKeyHex);
        std::optional<DatagramKey> sendKey;
        // Shared with the routes, which are rebuilt at each snapshot: the count has to go on from
        // where it was, or the peer would drop the repeated numbers as already seen.
        std::shared_ptr<std::atomic<uint64_t>> nextSequence = std::make_shared<std::atomic<uint64_t>>(1);
        std::shared_ptr<ReplayWindow> window = std::make_shared<ReplayWindow>();  // the datagram thread's
        // Framed bytes in sending order; what the socket does not take at once stays here until it
        // is writable.
        std::string out;
        size_t outStart = 0;  // bytes of `out` already sent (cut off in bulk, not per send)
        FrameReader reader;
        size_t queued() const { return out.size() - outStart; }
        // Renewed by any received bytes, whether or not they complete a frame.
        double lastHeard = 0;
        // The deadline of the handshake step under way; it is cancelled on entering the session
        // and by close().
        IoLoop::TimerId timer = 0;
        explicit Conn(size_t maxBody) : reader(maxBody) {}
        // True only during the handshake: once connected, a connection this end opened no longer
        // counts as outgoing.
        bool outgoing() const { return phase == Phase::connectingOut || phase == Phase::awaitingAccept; }
        bool pendingInvitation() const { return phase == Phase::awaitingInvite || phase == Phase::awaitingAnswer; }
    };

    // An advertiser heard of through beacons. Stopping to browse leaves the entries in place, so
    // invite() can still reach a peer found earlier.
    struct Known {
        PeerId peer;
        // Taken from the sender address of the first beacon; the beacon's own fields give just the
        // port.
        in_addr host{};
        uint16_t port = 0;
        sockaddr_in beaconSource{};  // beacons from any other socket do not speak for this peer
        double lastSeen = 0;
        bool reported = false;  // `found` was delivered during this browsing
    };

    PeerLinkConfig config;
    PeerEvents events;
    PeerId self;
    std::shared_ptr<IoLoop> loop;
    // Receives the datagrams, and nothing else: mostly asleep, it wakes at once for one however
    // busy the session's thread is with bulk traffic.
    std::shared_ptr<IoLoop> datagramLoop;
    // `datagrams` sends the beacons and also carries the session's datagrams; `beacons` is open
    // just while browsing and hears what other links announce.
    Fd listener, datagrams, beacons;
    // Written in open() before the loops start and not changed afterwards, so other threads may
    // read them without a lock.
    uint16_t listenPort = 0, datagramPort = 0;
    std::optional<sockaddr_in> beaconTarget;

    // Loop thread only:
    bool advertising = false, browsing = false;
    IoLoop::TimerId beaconTimer = 0, sweepTimer = 0;
    std::map<std::string, Known> known;
    // Reads `config` while the Impl is being built, so `config` has to stay declared above it.
    core::RateBudget newPeers{config.newPeersPerSecond, config.newPeersPerSecond};  // advertisers taken in
    bool acceptPaused = false;
    // Ids only grow, so walking this map goes from the oldest connection to the newest;
    // makeRoomForInvitation() relies on that order.
    std::map<uint64_t, std::unique_ptr<Conn>> conns;
    // Starts at 1 because 0 stands for "no connection" where a victim is chosen.
    uint64_t nextConn = 1;

    // Where datagrams to a connected peer go: read by any thread that sends one.
    struct Route {
        PeerId peer;
        std::string token;
        DatagramKey key;
        sockaddr_in to{};
        std::shared_ptr<std::atomic<uint64_t>> nextSequence;
        // Used on the way in: readDatagrams() finds the route by its token and checks the tag with
        // this key.
        DatagramKey receiveKey;
        std::shared_ptr<ReplayWindow> window;  // the datagram thread only
    };

    // Guards the three containers below, which updateSnapshot() replaces together, so a reader
    // does not see a peer list from one moment and routes from another under one lock.
    mutable std::mutex snapshotMutex;
    std::vector<PeerId> connectedSnapshot;
    std::map<std::string, std::string> connectedHosts;  // by uid
    std::vector<Route> routes;
    // Kept apart from the snapshot so that send() can turn a call away without taking the mutex.
    std::atomic<int> connectedCount{0};
    // Reliable bytes handed to send() and not yet queued, and the longest queue of one peer.
    std::atomic<size_t> postedBytes{0}, longestQueue{0};

    Impl(std::string name, PeerLinkConfig c, PeerEvents e)
        : config(std::move(c)), events(std::move(e)), self{std::move(name), randomHex()} {}

    // The goodbye lets browsers drop this peer at once instead of waiting until it counts as lost.
    // Nothing called from here may use shared_from_this(), which throws once the last owner has
    // gone.
    ~Impl() {
        if (advertising) sendBeacon(false);
    }

    // Session and discovery events leave through here: an unset callback is skipped, and none is
    // started once the session loop is stopping. The callback runs in place, so a slow one holds
    // up the whole session loop.
    template <typename Fn, typename... Args>
    void emit(const Fn& fn, Args&&... args) {
        if (fn && !loop->stopping()) fn(std::forward<Args>(args)...);
    }

    void log(const std::string& text) { qlog::line("peer link " + self.displayName + ": " + text); }

    // --- set-up (constructor thread, before the loop sees anything) ---

    void open() {
        // Port 0 lets the kernel pick a free one; the pick is read back below and told to peers in
        // beacons and handshakes.
        const auto local = ipv4Address(config.bindAddress, 0);
        beaconTarget = ipv4Address(config.beaconAddress, config.beaconPort);
        // Returning here leaves the sockets invalid and the ports 0. The later steps test for
        // that, so nothing is watched and no beacon goes out.
        if (!local) {
            log("bind address \"" + config.bindAddress + "\" is not an IPv4 address; the link is closed");
            return;
        }
        if (!beaconTarget) log("beacon address \"" + config.beaconAddress + "\" is not an IPv4 address; no discovery");
        listener = Fd(::socket(AF_INET, SOCK_STREAM | SOCK_NONBLOCK | SOCK_CLOEXEC, 0));
        const int one = 1;
        ::setsockopt(listener.get(), SOL_SOCKET, SO_REUSEADDR, &one, sizeof one);
        if (::bind(listener.get(), reinterpret_cast<const sockaddr*>(&*local), sizeof *local) != 0 ||
            ::listen(listener.get(), 16) != 0) {
            log("session socket: " + systemError());
            listener.reset();
        }
        // The beacons leave through this socket too, and the kernel refuses to send to a broadcast
        // address unless SO_BROADCAST is set.
        datagrams = udpSocket();
        ::setsockopt(datagrams.get(), SOL_SOCKET, SO_BROADCAST, &one, sizeof one);
        stampArrivals(datagrams.get());  // a clock sample's arrival is the kernel's moment, not our thread's
        if (::bind(datagrams.get(), reinterpret_cast<const sockaddr*>(&*local), sizeof *local) != 0) {
            log("datagram socket: " + systemError());
            datagrams.reset();
        }
        if (listener.valid()) listenPort = portOf(listener.get());
        if (datagrams.valid()) datagramPort = portOf(datagrams.get());
    }

    // Runs as a posted task and not in the Impl constructor, where shared_from_this() does not
    // work yet.
    void watchBase() {
        auto me = shared_from_this();
        if (listener.valid()) loop->watch(listener.get(), POLLIN, [me](short) { me->acceptIncoming(); });
        scheduleKeepalive();
    }

    void watchDatagrams() {
        auto me = shared_from_this();
        if (datagrams.valid()) datagramLoop->watch(datagrams.get(), POLLIN, [me](short) { me->readDatagrams(); });
    }

    // --- discovery ---

    void sendBeacon(bool advertisingNow) {
        // A beacon names the TCP port to connect to, so without a listener there is nothing worth
        // announcing.
        if (!beaconTarget || !datagrams.valid() || listenPort == 0) return;
        const Json beacon = {{"service", config.serviceType}, {"name", self.displayName}, {"uid", self.uid},
                             {"port", listenPort}, {"advertising", advertisingNow}};
        const std::string text = beacon.dump();
        // A failed send is logged and otherwise ignored: while advertising, the next tick tries
        // again.
        if (::sendto(datagrams.get(), text.data(), text.size(), 0, reinterpret_cast<const sockaddr*>(&*beaconTarget),
                     sizeof *beaconTarget) < 0)
            log("beacon to " + addressText(*beaconTarget) + ": " + systemError());
    }

    void startAdvertising() {
        // A second call must not start another chain of timers beside the first, which would
        // double the beacons.
        if (advertising) return;
        advertising = true;
        beaconTick();
    }

    // Each tick schedules the next one, and the flag ends the chain should a tick still run after
    // advertising has stopped.
    void beaconTick() {
        if (!advertising) return;
        sendBeacon(true);
        auto me = shared_from_this();
        beaconTimer = loop->after(config.beaconInterval, [me] { me->beaconTick(); });
    }

    void stopAdvertising() {
        if (!advertising) return;
        advertising = false;
        loop->cancel(beaconTimer);
        // Browsers drop the peer on this beacon; without it they would go on showing it for
        // `peerLostAfter`, 3.5 seconds by default.
        sendBeacon(false);
    }

    void startBrowsing() {
        if (browsing) return;
        if (!beaconTarget) {
            emit(events.browsingFailed, std::string("no beacon address"));
            return;
        }
        Fd fd = udpSocket();
        // SO_REUSEADDR lets several links on one machine bind the same beacon port and all hear
        // the broadcasts.
        const int one = 1;
        ::setsockopt(fd.get(), SOL_SOCKET, SO_REUSEADDR, &one, sizeof one);
        // Bound to the broadcast address itself, the socket hears only the beacons sent there.
        bool bound = ::bind(fd.get(), reinterpret_cast<const sockaddr*>(&*beaconTarget), sizeof *beaconTarget) == 0;
        // The configured address may belong to no network of this machine. Listening on every
        // address at that port is the fallback, and handleBeacon() filters what arrives either
        // way.
        if (!bound && errno == EADDRNOTAVAIL) {
            const auto any = ipv4Address("0.0.0.0", config.beaconPort);
            bound = ::bind(fd.get(), reinterpret_cast<const sockaddr*>(&*any), sizeof *any) == 0;
        }
        if (!bound) {
            const std::string why = "beacon port " + std::to_string(config.beaconPort) + ": " + systemError();
            log("browsing does not start: " + why);
            emit(events.browsingFailed, why);
            return;
        }
        beacons = std::move(fd);
        browsing = true;
        // Peers left in the table from an earlier browsing are reported again when their next
        // beacon comes.
        for (auto& [uid, k] : known) k.reported = false;
        auto me = shared_from_this();
        loop->watch(beacons.get(), POLLIN, [me](short) { me->readBeacons(); });
        // Starts the sweep timer and first drops entries that went stale while nothing was
        // sweeping. They have just been marked unreported, so no `lost` goes out for them.
        sweep();
    }

    void stopBrowsing() {
        if (!browsing) return;
        browsing = false;
        loop->cancel(sweepTimer);
        // Unwatched before it is closed: the kernel may hand the same descriptor number to another
        // socket, and the loop must not still be holding it.
        loop->unwatch(beacons.get());
        beacons.reset();
    }

    // Runs four times per `peerLostAfter`. With the default of 3.5 seconds that is every 0.875, so
    // a silent peer is dropped after somewhere between 3.5 and about 4.4 seconds.
    void sweep() {
        const double now = IoLoop::now();
        for (auto it = known.begin(); it != known.end();) {
            if (now - it->second.lastSeen > config.peerLostAfter) {
                // Copied because the entry is erased before the event goes out, and the event
                // still needs the peer.
                const Known gone = it->second;
                it = known.erase(it);
                if (gone.reported) emit(events.lost, gone.peer);
            } else {
                ++it;
            }
        }
        auto me = shared_from_this();
        sweepTimer = loop->after(config.peerLostAfter / 4, [me] {
            if (me->browsing) me->sweep();
        });
    }

    void readBeacons() {
        char buffer[2048];
        // At most 64 beacons per wake, so a flood of them leaves the loop time for the
        // connections; what remains wakes it again.
        for (int i = 0; i < 64 && browsing; ++i) {
            sockaddr_in from{};
            socklen_t len = sizeof from;
            const ssize_t n =
                ::recvfrom(beacons.get(), buffer, sizeof buffer, 0, reinterpret_cast<sockaddr*>(&from), &len);
            // The socket does not block, so this is mostly an empty queue; a real error ends the
            // pass in the same way.
            if (n < 0) return;
            handleBeacon(std::string_view(buffer, static_cast<size_t>(n)), from);
        }
    }

    // Checks every field before it touches the table; after that the beacon ends, renews or
    // creates one entry. The link's own beacons can come back through the broadcast and are
    // dropped by their uid.
    void handleBeacon(std::string_view text, const sockaddr_in& from) {
        // Other programs may share the port: anything that is not a beacon of this service is ignored.
        const auto beacon = parseJson(text, kMaxControlBytes);
        if (!beacon) return;
        const auto service = stringField(*beacon, "service");
        const auto name = stringField(*beacon, "name");
        const auto uid = stringField(*beacon, "uid");
        const auto port = portField(*beacon, "port");
        const auto adv = boolField(*beacon, "advertising");
        if (!service || *service != config.serviceType || !name || !isName(*name) || !uid || !isToken(*uid) || !port ||
            !adv || *uid == self.uid)
            return;
        auto it = known.find(*uid);
        // A peer's beacons all come from its one socket; another that names it is not heard.
        if (it != known.end() && !sameAddress(it->second.beaconSource, from)) return;
        // A goodbye removes the entry at once; for a peer that is not in the table it changes
        // nothing.
        if (!*adv) {
            if (it != known.end()) {
                const Known gone = it->second;
                known.erase(it);
                if (gone.reported) emit(events.lost, gone.peer);
            }
            return;
        }
        if (it == known.end()) {
            // Asked for unknown uids alone, so beacons that renew a known peer do not use up the
            // budget for new ones.
            if (!admitNewPeer()) return;
            it = known.emplace(*uid, Known{PeerId{*name, *uid}, from.sin_addr, *port, from, 0, false}).first;
        }
        Known& k = it->second;
        // The port and the time are renewed, but the name is not: a later beacon with another name
        // leaves the first one standing.
        k.port = *port;
        k.lastSeen = IoLoop::now();
        if (browsing && !k.reported) {
            k.reported = true;
            emit(events.found, k.peer);
        }
    }

    // A new advertiser is kept while there is room, at most `newPeersPerSecond` on average: a
    // flood of made-up ids neither grows the table nor floods the caller with found peers.
    bool admitNewPeer() { return known.size() < config.maxKnownPeers && newPeers.take(IoLoop::now()); }

    // --- connections ---

    Conn& addConn(Fd fd, Phase phase) {
        // One byte more than the longest payload, for the kind byte: with the defaults max(4096,
        // 1024) + 1 = 4097.
        auto conn = std::make_unique<Conn>(std::max(config.maxTextBytes, kMaxControlBytes) + 1);
        conn->id = nextConn++;
        conn->fd = std::move(fd);
        conn->phase = phase;
        conn->lastHeard = IoLoop::now();
        // Stays valid after the move below, because the map holds a pointer and the Conn itself
        // does not change place until it is closed.
        Conn& c = *conn;
        conns.emplace(c.id, std::move(conn));
        auto me = shared_from_this();
        const uint64_t id = c.id;
        // A socket that is connecting reports its result by becoming writable, while an accepted
        // one has an invitation to read first.
        loop->watch(c.fd.get(), phase == Phase::connectingOut ? POLLOUT : POLLIN,
                    [me, id](short revents) { me->onSocket(id, revents); });
        return c;
    }

    // Turns an id kept by a callback back into its connection, or null when it has been closed
    // since. Ask again after any call that may close it, such as queue(), flush() or malformed().
    Conn* find(uint64_t id) {
        const auto it = conns.find(id);
        return it == conns.end() ? nullptr : it->second.get();
    }

    // Rebuilds what other threads see of the session. It has to run after each change into or out
    // of `connected`. The new containers are built before the lock is taken, so senders wait for
    // three moves and not for the whole walk.
    void updateSnapshot() {
        std::vector<PeerId> peers;
        std::map<std::string, std::string> hosts;
        std::vector<Route> newRoutes;
        for (const auto& [id, c] : conns) {
            if (c->phase != Phase::connected) continue;
            peers.push_back(c->peer);
            hosts[c->peer.uid] = hostText(c->address);
            // Without the peer's key there is no route: the peer still counts as connected and
            // gets reliable text, but no datagrams.
            if (!c->sendKey) continue;
            sockaddr_in to = c->address;
            // `address` holds the port of the TCP connection; datagrams go to the port the peer
            // named in its handshake.
            to.sin_port = htons(c->peerDatagramPort);
            newRoutes.push_back(Route{c->peer, c->token, *c->sendKey, to, c->nextSequence, c->receiveKey, c->window});
        }
        connectedCount.store(static_cast<int>(peers.size()));
        std::lock_guard lock(snapshotMutex);
        connectedSnapshot = std::move(peers);
        connectedHosts = std::move(hosts);
        routes = std::move(newRoutes);
    }

    // Closes a connection; the peer hears of it as not connected when it was in (or entering) the
    // session, an invitation it was told of included: an answer it gave may be on its way still.
    void close(uint64_t id, bool notify) {
        const auto it = conns.find(id);
        if (it == conns.end()) return;
        // Taken out of the map first, so find() gives null from here on and a second close() does
        // nothing. The Conn itself lives to the end of this function, since the event reads it;
        // its descriptor closes only then, after being unwatched.
        std::unique_ptr<Conn> c = std::move(it->second);
        conns.erase(it);
        loop->unwatch(c->fd.get());
        loop->cancel(c->timer);
        // A connection that has not sent a valid invitation yet is left out, because the caller
        // was never told of it.
        const bool wasInSession = c->phase == Phase::connected || c->phase == Phase::awaitingAnswer || c->outgoing();
        if (c->phase == Phase::connected) updateSnapshot();
        // The longest queue may have been this one; with a stale value send() could go on refusing
        // text for a peer that has left.
        updateLongestQueue();
        if (notify && wasInSession) emit(events.stateChanged, c->peer, PeerState::notConnected);
    }

    // Names the peer's host, not the port its kernel picked: the same fault from the same host
    // reads the same, and the log counts it instead of writing it again.
    void malformed(uint64_t id, const std::string& why) {
        Conn* c = find(id);
        if (c == nullptr) return;
        log(why + " from " + hostText(c->address) + (c->peer.displayName.empty() ? "" : " (" + c->peer.displayName + ")") +
            "; connection closed");
        close(id, true);
    }

    void invite(const PeerId& peer, double timeout) {
        const auto k = known.find(peer.uid);
        // A session with this peer, or an invitation to it already under way, makes the call do
        // nothing, not even report a state.
        const bool busy = std::any_of(conns.begin(), conns.end(), [&](const auto& e) {
            return e.second->peer.uid == peer.uid && !e.second->pendingInvitation();
        });
        if (busy) return;
        // A peer no longer in the table, or a full session, is reported at once, so the caller
        // does not wait for a timeout that was never started.
        if (k == known.end() || static_cast<size_t>(connectedCount.load()) >= config.maxPeers) {
            emit(events.stateChanged, peer, PeerState::notConnected);
            return;
        }
        Fd fd(::socket(AF_INET, SOCK_STREAM | SOCK_NONBLOCK | SOCK_CLOEXEC, 0));
        sockaddr_in to{};
        to.sin_family = AF_INET;
        to.sin_addr = k->second.host;
        to.sin_port = htons(k->second.port);
        // On a non-blocking socket EINPROGRESS is the usual result; how the attempt ends is learnt
        // later in onSocket().
        if (::connect(fd.get(), reinterpret_cast<const sockaddr*>(&to), sizeof to) != 0 && errno != EINPROGRESS) {
            log("invitation to " + peer.displayName + ": " + systemError());
            emit(events.stateChanged, peer, PeerState::notConnected);
            return;
        }
        Conn& c = addConn(std::move(fd), Phase::connectingOut);
        c.peer = k->second.peer;
        c.address = to;
        const uint64_t id = c.id;
        auto me = shared_from_this();
        // One deadline covers both the connecting and the wait for an answer; onAccept() cancels
        // it.
        c.timer = loop->after(timeout, [me, id] { me->close(id, true); });
        emit(events.stateChanged, c.peer, PeerState::connecting);
    }

    void acceptIncoming() {
        for (int i = 0; i < 16; ++i) {
            sockaddr_in from{};
            socklen_t len = sizeof from;
            // The flags are given here because an accepted socket does not inherit them from the
            // listener, and a blocking one could stall the loop in recv().
            Fd fd(::accept4(listener.get(), reinterpret_cast<sockaddr*>(&from), &len, SOCK_NONBLOCK | SOCK_CLOEXEC));
            if (!fd.valid()) {
                if (outOfDescriptors(errno)) pauseAccepting();
                return;
            }
            if (!advertising) continue;  // closed at once: nobody is taking invitations
            // Done before the new connection is added, so that it does not count against itself.
            makeRoomForInvitation(from);
            Conn& c = addConn(std::move(fd), Phase::awaitingInvite);
            c.address = from;
            const uint64_t id = c.id;
            auto me = shared_from_this();
            // Runs until a valid invitation arrives; onInvite() then replaces it with the longer
            // wait for the caller's answer (5 and 30 seconds by default).
            c.timer = loop->after(config.handshakeTimeout, [me, id] { me->malformed(id, "no invitation in time"); });
        }
    }

    // The connection waits in the kernel's queue until descriptors are free again; meanwhile the
    // listener is not watched, or poll() would wake at once, again and again.
    void pauseAccepting() {
        // Without this check a second failure during the pause would log again and start another
        // timer.
        if (acceptPaused) return;
        acceptPaused = true;
        log("out of file descriptors; not accepting connections for a while");
        loop->setEvents(listener.get(), 0);
        auto me = shared_from_this();
        loop->after(config.acceptRetryDelay, [me] {
            me->acceptPaused = false;
            me->loop->setEvents(me->listener.get(), POLLIN);
        });
    }

    // Unanswered invitations are capped in all and per address; the oldest goes for a new one,
    // so connections that never finish cannot keep a real peer out.
    void makeRoomForInvitation(const sockaddr_in& from) {
        // Counts afresh after each drop and ends when the newcomer fits under both limits.
        for (;;) {
            size_t pending = 0, fromThere = 0;
            uint64_t oldest = 0, oldestThere = 0;
            for (const auto& [id, c] : conns) {
                if (!c->pendingInvitation()) continue;
                ++pending;
                if (oldest == 0) oldest = id;
                if (c->address.sin_addr.s_addr == from.sin_addr.s_addr && fromThere++ == 0) oldestThere = id;
            }
            uint64_t victim = 0;
            // With the defaults an address that already has 4 pending loses its own oldest, even
            // when there are few in all; otherwise the oldest of any address goes once 8 are
            // pending. The floor of 1 makes a limit of 0 act as 1.
            if (fromThere >= std::max<size_t>(1, config.maxPendingPerSource)) victim = oldestThere;
            else if (pending >= std::max<size_t>(1, config.maxPendingInvitations)) victim = oldest;
            if (victim == 0) return;
            log("too many pending invitations; the oldest, from " + hostText(find(victim)->address) + ", is dropped");
            close(victim, true);
        }
    }

    void onSocket(uint64_t id, short revents) {
        Conn* c = find(id);
        if (c == nullptr) return;
        if (c->phase == Phase::connectingOut) {
            // A finished connect makes the socket writable whether it worked or not; SO_ERROR
            // tells which.
            int error = 0;
            socklen_t len = sizeof error;
            ::getsockopt(c->fd.get(), SOL_SOCKET, SO_ERROR, &error, &len);
            if (error != 0 || (revents & (POLLERR | POLLHUP))) {
                close(id, true);
                return;
            }
            c->phase = Phase::awaitingAccept;
            const Json invite = {{"t", "invite"}, {"service", config.serviceType}, {"name", self.displayName},
                                 {"uid", self.uid}, {"udp", datagramPort}, {"key", c->receiveKeyHex}};
            // flush(), called by queue(), also switches the watch from POLLOUT to POLLIN, without
            // which the answer would not be heard.
            queue(*c, std::string(1, kControl) + invite.dump());
            return;
        }
        if (revents & POLLOUT) {
            // A failed flush has closed the connection and freed `c`, so nothing may touch it
            // afterwards.
            if (!flush(*c)) return;
        }
        // Errors and hang-ups are read as well: recv() then reports the end or the error, and
        // readFrom() closes on it.
        if (revents & (POLLIN | POLLERR | POLLHUP)) readFrom(id);
    }

    // send() keeps the queues near their limit; far past it (keep-alives piling up) the peer has
    // stopped reading.
    void queue(Conn& c, std::string_view body) {
        c.out += frame(body);
        // With the defaults the line is drawn at 2 * 1048576 + 1024 = 2098176 bytes. Both this
        // path and flush() can free the connection, so callers look it up again by id before they
        // use it.
        if (c.queued() > 2 * config.maxQueuedBytes + kMaxControlBytes) {
            log(c.peer.displayName + " does not read; connection closed");
            close(c.id, true);
            return;
        }
        flush(c);
    }

    // Reliable text goes to every connected peer, so the slowest one sets how much send() may
    // still take. The walk needs the loop thread; the result is atomic for the other threads that
    // read it.
    void updateLongestQueue() {
        size_t longest = 0;
        for (const auto& [id, c] : conns) longest = std::max(longest, c->queued());
        longestQueue.store(longest);
    }

    // Writes what it can; false when the connection failed (and was closed).
    bool flush(Conn& c) {
        while (c.queued() > 0) {
            // With MSG_NOSIGNAL a peer that has gone shows up as an error here; without it the
            // write would raise SIGPIPE, which ends the process by default.
            const ssize_t n = ::send(c.fd.get(), c.out.data() + c.outStart, c.queued(), MSG_NOSIGNAL);
            if (n < 0) {
                // The kernel's buffer is full; the rest waits for POLLOUT, which is asked for
                // below.
                if (errno == EAGAIN || errno == EWOULDBLOCK) break;
                close(c.id, true);
                return false;
            }
            c.outStart += static_cast<size_t>(n);
        }
        if (c.queued() == 0) {
            c.out.clear();
            c.outStart = 0;
        } else if (c.outStart > (256u << 10)) {
            // Cutting off the front moves all unsent bytes down, so it is put off until more than
            // 256 KiB have been sent.
            c.out.erase(0, c.outStart);
            c.outStart = 0;
        }
        // POLLOUT is asked for only while bytes are waiting: an idle socket is nearly always
        // writable and would wake the loop without end.
        loop->setEvents(c.fd.get(), static_cast<short>(POLLIN | (c.queued() == 0 ? 0 : POLLOUT)));
        updateLongestQueue();
        return true;
    }

    // Reads at most `maxReadPerWake` bytes, then lets the others have their turn (poll() comes back
    // for the rest): a peer that sends nonstop cannot hold up the link.
    void readFrom(uint64_t id) {
        char buffer[8192];
        for (size_t total = 0; total < config.maxReadPerWake;) {
            Conn* c = find(id);
            if (c == nullptr) return;
            const ssize_t n = ::recv(c->fd.get(), buffer, sizeof buffer, 0);
            if (n == 0) {
                close(id, true);
                return;
            }
            if (n < 0) {
                if (errno != EAGAIN && errno != EWOULDBLOCK) close(id, true);
                return;
            }
            total += static_cast<size_t>(n);
            c->reader.feed(buffer, static_cast<size_t>(n));
            c->lastHeard = IoLoop::now();
            while (auto body = c->reader.next()) {
                // A frame can close its own connection, for instance a decline or bad content.
                // That frees the reader too, hence the new lookup before the next frame is taken.
                handleFrame(id, *body);
                c = find(id);
                if (c == nullptr) return;
            }
            // Looked at after the loop above, so whole frames that came ahead of the oversized one
            // have still been handled.
            if (c->reader.overLimit()) {
                malformed(id, "frame of " + std::to_string(c->reader.announcedSize()) + " bytes (over the limit)");
                return;
            }
        }
    }

    // Sorts one frame by its kind byte and the connection's phase; what does not fit the phase
    // closes the connection. The id has to be a live one, as find() is not checked here;
    // readFrom() has just looked it up.
    void handleFrame(uint64_t id, const std::string& body) {
        Conn& c = *find(id);
        if (body.empty()) return malformed(id, "empty frame");
        const std::string_view rest = std::string_view(body).substr(1);
        switch (body[0]) {
        case kKeepalive:
            if (c.pendingInvitation()) return malformed(id, "keep-alive before the invitation");
            // Nothing more to do: readFrom() renewed `lastHeard` when the bytes came in.
            return;
        case kData:
            if (c.phase != Phase::connected) return malformed(id, "message outside a session");
            // The reader's limit can be the larger one: with `maxTextBytes` at 500 it lets 1025
            // bytes through, so the text is measured on its own.
            if (rest.size() > config.maxTextBytes) return malformed(id, "message over the size limit");
            if (!isValidUtf8(rest)) return malformed(id, "message that is not UTF-8 text");
            return emit(events.received, c.peer, std::string(rest));
        case kControl: {
            const auto message = parseJson(rest, kMaxControlBytes);
            const auto type = message ? stringField(*message, "t") : std::nullopt;
            if (!type) return malformed(id, "unreadable control frame");
            // Each type is accepted in one phase, so a second invite, or an accept nobody waits
            // for, falls through to the last line. There the type is cut to 16 bytes, which bounds
            // how much of the peer's text gets into the log.
            if (*type == "invite" && c.phase == Phase::awaitingInvite) return onInvite(c, *message);
            if (*type == "accept" && c.phase == Phase::awaitingAccept) return onAccept(c, *message);
            if (*type == "decline" && c.phase == Phase::awaitingAccept) return close(id, true);
            return malformed(id, "unexpected control frame \"" + type->substr(0, 16) + "\"");
        }
        default:
            return malformed(id, "frame of unknown kind");
        }
    }

    void onInvite(Conn& c, const Json& m) {
        const auto service = stringField(m, "service");
        const auto name = stringField(m, "name");
        const auto uid = stringField(m, "uid");
        const auto udp = portField(m, "udp");
        const auto key = optionalKey(m);
        if (!service || !name || !isName(*name) || !uid || !isToken(*uid) || !udp || !key)
            return malformed(c.id, "invitation with bad fields");
        // Only peers of this service are taken; a wrong service is refused without asking anyone.
        if (*service != config.serviceType) return malformed(c.id, "invitation for another service");
        // Advertising may have stopped since the connection was taken in; the caller has not heard
        // of it, so it goes without an event.
        if (!advertising) return close(c.id, false);
        if (*uid == self.uid || holdsPeer(*uid, c.id)) return malformed(c.id, "invitation from an id already here");
        c.peer = PeerId{*name, *uid};
        c.peerDatagramPort = *udp;
        c.sendKey = *key;
        c.phase = Phase::awaitingAnswer;
        loop->cancel(c.timer);
        const uint64_t id = c.id;
        auto me = shared_from_this();
        c.timer = loop->after(config.pendingInvitationLimit, [me, id] { me->close(id, true); });
        std::weak_ptr<Impl> weak = me;
        auto answered = std::make_shared<std::atomic<bool>>(false);
        // May be kept and called from any thread, even after the link is gone: it holds the Impl
        // weakly, and its copies share one flag that lets just the first call through. The work is
        // posted because the connections belong to the loop thread.
        auto answer = [weak, id, answered](bool accept) {
            if (answered->exchange(true)) return;
            if (auto impl = weak.lock()) impl->loop->post([impl, id, accept] { impl->answer(id, accept); });
        };
        emit(events.invitation, c.peer, std::function<void(bool)>(answer));
    }

    // A peer's datagram key: absent (an older peer: no datagrams with it), or 32 hex digits.
    static std::optional<std::optional<DatagramKey>> optionalKey(const Json& m) {
        // Two layers of none: the outer one means a bad field, for which the callers refuse the
        // message; the inner one means no key was given, which they accept.
        if (!m.contains("key")) return std::optional<DatagramKey>{};
        const auto text = stringField(m, "key");
        if (!text) return std::nullopt;
        const auto key = datagramKey(*text);
        if (!key) return std::nullopt;
        return std::optional<DatagramKey>{*key};
    }

    // True when another connection is in the session with that id or waits for an answer under it.
    bool holdsPeer(const std::string& uid, uint64_t except) const {
        // An unanswered invitation of this end's own does not count, so a peer that is being
        // invited may still send an invitation itself.
        return std::any_of(conns.begin(), conns.end(), [&](const auto& e) {
            return e.first != except && e.second->peer.uid == uid &&
                   (e.second->phase == Phase::connected || e.second->phase == Phase::awaitingAnswer);
        });
    }

    // Runs some time after the invitation event. By then the connection may have timed out or been
    // dropped, and the answer has no effect.
    void answer(uint64_t id, bool accept) {
        Conn* c = find(id);
        if (c == nullptr || c->phase != Phase::awaitingAnswer) return;
        // The inviter may have given up a moment ago, its close not yet handled here.
        char probe;
        // Peeking leaves any waiting bytes in place for readFrom(); 0 means the other end has
        // closed. Passing `accept` on as `notify` means that a caller who said yes hears of the
        // failure and one who said no does not.
        if (::recv(c->fd.get(), &probe, 1, MSG_PEEK | MSG_DONTWAIT) == 0) return close(id, accept);
        // Checked now and not just at the invitation, because other peers may have joined while
        // the answer was awaited.
        if (!accept || static_cast<size_t>(connectedCount.load()) >= config.maxPeers ||
            std::any_of(conns.begin(), conns.end(), [&](const auto& e) {
                return e.second->phase == Phase::connected && e.second->peer.uid == c->peer.uid;
            })) {
            // The connection closes right after this, so a decline that cannot be written at once
            // is lost. The inviter then sees the connection end, and reports not connected in
            // either case.
            queue(*c, std::string(1, kControl) + Json{{"t", "decline"}}.dump());
            if (find(id) != nullptr) close(id, accept);  // taken, but the link is full: the taker hears so
            return;
        }
        loop->cancel(c->timer);
        c->token = randomHex();
        // In the session before the inviter hears so: it may send at once.
        c->phase = Phase::connected;
        // Gives the session its route before the acceptance leaves; the inviter's first datagrams
        // would otherwise match no token and be dropped.
        updateSnapshot();
        // Copied because queue() may close the connection and free `c`, while the events below
        // still need the peer.
        const PeerId peer = c->peer;
        const Json acceptance = {{"t", "accept"}, {"name", self.displayName}, {"uid", self.uid},
                                 {"udp", datagramPort}, {"token", c->token}, {"key", c->receiveKeyHex}};
        queue(*c, std::string(1, kControl) + acceptance.dump());
        if (find(id) == nullptr) return;
        // Both states go out in a row, in the order the inviting end reports them; the lookup
        // between them keeps `connected` from being reported for a connection that is gone.
        emit(events.stateChanged, peer, PeerState::connecting);
        if (find(id) != nullptr) emit(events.stateChanged, peer, PeerState::connected);
    }

    void onAccept(Conn& c, const Json& m) {
        const auto name = stringField(m, "name");
        const auto uid = stringField(m, "uid");
        const auto udp = portField(m, "udp");
        const auto token = stringField(m, "token");
        const auto key = optionalKey(m);
        // The uid has to be the one invited: if another link now answers at that address and port,
        // the session is not made. The name is checked too, but the one from the beacon stays in
        // use.
        if (!name || !isName(*name) || !uid || *uid != c.peer.uid || !udp || !token || !isToken(*token) || !key)
            return malformed(c.id, "acceptance with bad fields");
        if (holdsPeer(*uid, c.id)) return malformed(c.id, "acceptance from an id already here");
        loop->cancel(c.timer);
        // Port, token, key and phase all have to be set before updateSnapshot(), which copies them
        // into the route.
        c.peerDatagramPort = *udp;
        c.token = *token;
        c.sendKey = *key;
        c.phase = Phase::connected;
        updateSnapshot();
        emit(events.stateChanged, c.peer, PeerState::connected);
    }

    // Repeats for as long as the loop runs; no timer id is kept because nothing cancels it.
    void scheduleKeepalive() {
        auto me = shared_from_this();
        loop->after(config.keepaliveInterval, [me] {
            me->keepalive();
            me->scheduleKeepalive();
        });
    }

    void keepalive() {
        const double now = IoLoop::now();
        // The ids are gathered first, because close() and queue() can erase entries and would
        // break a walk over the map itself.
        std::vector<uint64_t> ids;
        for (const auto& [id, c] : conns)
            if (c->phase == Phase::connected) ids.push_back(id);
        for (uint64_t id : ids) {
            Conn* c = find(id);
            if (c == nullptr) continue;
            // Checked once per keep-alive interval, so with the defaults a silent peer is dropped
            // between 4 and about 5 seconds after it was last heard.
            if (now - c->lastHeard > config.sessionTimeout) {
                log(c->peer.displayName + " went silent; connection closed");
                close(id, true);
            } else {
                queue(*c, std::string(1, kKeepalive));
            }
        }
    }

    void sendReliable(const std::string& text) {
        // Takes back what send() added: from here on the bytes are counted through the queues. If
        // this were left out, the sum would grow until send() refused every text.
        postedBytes -= text.size();
        std::vector<uint64_t> ids;
        for (const auto& [id, c] : conns)
            if (c->phase == Phase::connected) ids.push_back(id);
        for (uint64_t id : ids)
            if (Conn* c = find(id)) queue(*c, std::string(1, kData) + text);
    }

    // Sends at once on the calling thread, stamped just before it goes out: a datagram waits
    // neither for the link's thread nor behind the reliable traffic queued there. To every
    // connected peer (`uid` empty) or to one; false when no peer was sent to.
    bool sendDatagrams(std::string_view text, const std::string& uid) {
        // The routes are copied under the lock and used without it, so sealing and sending do not
        // hold up updateSnapshot() or other senders.
        std::vector<Route> to;
        {
            std::lock_guard lock(snapshotMutex);
            for (const Route& r : routes)
                if (uid.empty() || r.peer.uid == uid) to.push_back(r);
        }
        if (to.empty() || !datagrams.valid()) return false;
        for (const Route& r : to) {
            // Several threads may send to one peer at once; the atomic step gives each datagram a
            // number of its own.
            const uint64_t sequence = r.nextSequence->fetch_add(1);
            // Seconds become whole nanoseconds, 12.5 turning into 12500000000; readDatagrams()
            // multiplies by 1e-9 to get them back.
            const auto sentAt = static_cast<int64_t>((IoLoop::now() + config.stampShift) * 1e9);
            const std::string d = sealDatagram(r.token, r.key, sequence, sentAt, text);
            ::sendto(datagrams.get(), d.data(), d.size(), 0, reinterpret_cast<const sockaddr*>(&r.to), sizeof r.to);
        }
        return true;
    }

    // On the datagram thread. A datagram is taken only from the session its token names, from the
    // port the peer gave, with a tag made with this direction's key and a sequence number not seen
    // before. Anything else is dropped alone: the session goes on.
    void readDatagrams() {
        // Larger than any UDP payload over IPv4 (65507 bytes), so none is cut short; one buffer
        // per thread saves an allocation on each wake.
        static thread_local std::string buffer(65536, '\0');
        for (int i = 0; i < 64; ++i) {
            const ReceivedDatagram received = receiveStamped(datagrams.get(), buffer.data(), buffer.size());
            const ssize_t n = received.size;
            const sockaddr_in& from = received.from;
            if (n < 0) return;
            // Counts back from now to the arrival: if this runs at 20.010 and the datagram came
            // 0.008 earlier, the stamp is 20.002, with the configured shift added.
            const double receivedAt = IoLoop::now() - received.arrivedAgo + config.stampShift;
            const std::string_view d(buffer.data(), static_cast<size_t>(n));
            const auto opened = readDatagram(d);
            if (!opened) continue;
            // A copy, so the lock is not held during the tag check and the callback. Its window is
            // still the connection's own, being shared.
            std::optional<Route> route;
            {
                std::lock_guard lock(snapshotMutex);
                for (const Route& r : routes)
                    if (r.token == opened->token && ntohs(r.to.sin_port) == ntohs(from.sin_port)) route = r;
            }
            if (!route || !datagramTagValid(d, route->receiveKey)) continue;
            if (opened->text.size() > config.maxTextBytes || !isValidUtf8(opened->text)) continue;
            // accept() comes after the tag and text checks, so a datagram that fails them does not
            // use up its number and make the genuine one look like a repeat.
            if (!route->window->accept(opened->sequence) || datagramLoop->stopping()) continue;
            // Called directly and not through emit(), which asks the session loop whether it is
            // stopping; for these events the datagram loop is the one that counts, and it was
            // asked above.
            if (events.datagram) {
                const double sentAt = static_cast<double>(opened->sentAtNs) * 1e-9;
                events.datagram(route->peer, Datagram{std::string(opened->text), opened->sequence, sentAt, receivedAt});
            } else if (events.received) {
                events.received(route->peer, std::string(opened->text));
            }
        }
    }

    // Ends unfinished handshakes as well as sessions. The ids are copied first because close()
    // erases from the map.
    void disconnect() {
        std::vector<uint64_t> ids;
        for (const auto& [id, c] : conns) ids.push_back(id);
        for (uint64_t id : ids) close(id, false);
    }
};

SocketPeerLink::SocketPeerLink(std::string displayName, PeerLinkConfig config, PeerEvents events)
    : impl_(std::make_shared<Impl>(std::move(displayName), std::move(config), std::move(events))) {
    // Comes before the loops start, so sockets and ports are settled when the first task runs and
    // can be read as soon as the constructor returns.
    impl_->open();
    impl_->loop = IoLoop::start("peer link");
    impl_->datagramLoop = IoLoop::start("peer datagrams");
    // Both loop pointers are set before either loop gets work, because callbacks use them without
    // a lock.
    impl_->loop->post([impl = impl_] { impl->watchBase(); });
    impl_->datagramLoop->post([impl = impl_] { impl->watchDatagrams(); });
}

// Stops both loops so that no further event is started. The Impl may outlive this object for a
// while in callbacks that still hold it.
SocketPeerLink::~SocketPeerLink() {
    impl_->datagramLoop->stop();
    impl_->loop->stop();
}

// Set at construction and not changed afterwards, so it needs neither a lock nor the loop.
const PeerId& SocketPeerLink::self() const { return impl_->self; }

void SocketPeerLink::startAdvertising() {
    impl_->loop->post([impl = impl_] { impl->startAdvertising(); });
}
void SocketPeerLink::stopAdvertising() {
    impl_->loop->post([impl = impl_] { impl->stopAdvertising(); });
}
void SocketPeerLink::startBrowsing() {
    impl_->loop->post([impl = impl_] { impl->startBrowsing(); });
}
void SocketPeerLink::stopBrowsing() {
    impl_->loop->post([impl = impl_] { impl->stopBrowsing(); });
}
// The peer is copied into the task, since the caller's object may be gone by the time it runs.
void SocketPeerLink::invite(const PeerId& peer, double timeoutSeconds) {
    impl_->loop->post([impl = impl_, peer, timeoutSeconds] { impl->invite(peer, timeoutSeconds); });
}

// The checks run on the caller's thread. For reliable text, true means that it was taken on for
// sending, not that a peer has received it.
bool SocketPeerLink::send(std::string_view text, SendMode mode) {
    if (text.size() > impl_->config.maxTextBytes || !isValidUtf8(text)) return false;
    if (impl_->connectedCount.load() == 0) return false;
    if (mode == SendMode::unreliable) {
        impl_->sendDatagrams(text, {});
        return true;
    }
    // Back-pressure: a peer that reads slower than the caller writes fills its queue, and the
    // caller hears so instead of the session being dropped.
    const size_t waiting = impl_->postedBytes.load() + impl_->longestQueue.load();
    // With the default limit of 1048576, a text of 4096 bytes is refused once more than 1044475
    // bytes are waiting.
    if (waiting + text.size() + 5 > impl_->config.maxQueuedBytes) return false;
    // Added before the task is posted: otherwise the loop could subtract first and the unsigned
    // count would wrap to a huge value.
    impl_->postedBytes += text.size();
    impl_->loop->post([impl = impl_, text = std::string(text)] { impl->sendReliable(text); });
    return true;
}

bool SocketPeerLink::sendTo(const PeerId& peer, std::string_view text) {
    // An empty uid has to be turned away here, because sendDatagrams() takes it to mean every
    // peer.
    if (text.size() > impl_->config.maxTextBytes || !isValidUtf8(text) || peer.uid.empty()) return false;
    return impl_->sendDatagrams(text, peer.uid);
}

// Returns a copy of the last snapshot; a connection that has just been made or lost shows once the
// loop has handled it.
std::vector<PeerId> SocketPeerLink::connectedPeers() const {
    std::lock_guard lock(impl_->snapshotMutex);
    return impl_->connectedSnapshot;
}

std::string SocketPeerLink::address(const PeerId& peer) const {
    std::lock_guard lock(impl_->snapshotMutex);
    const auto it = impl_->connectedHosts.find(peer.uid);
    return it == impl_->connectedHosts.end() ? std::string() : it->second;
}

// Posted like the other calls, so peers can still be listed as connected right after it returns.
void SocketPeerLink::disconnect() {
    impl_->loop->post([impl = impl_] { impl->disconnect(); });
}

// 0 when the socket could not be opened, as is the datagram port below.
uint16_t SocketPeerLink::sessionPort() const { return impl_->listenPort; }
uint16_t SocketPeerLink::datagramPort() const { return impl_->datagramPort; }

// The returned function keeps its own copy of the config, so it can make several links with the
// same settings, each with its own uid and sockets.
PeerLinkFactory socketPeerLinkFactory(PeerLinkConfig config) {
    return [config](const std::string& displayName, PeerEvents events) -> std::unique_ptr<PeerLink> {
        return std::make_unique<SocketPeerLink>(displayName, config, std::move(events));
    };
}

}  // namespace net
