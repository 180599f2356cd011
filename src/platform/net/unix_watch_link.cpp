/*
 * Listens on a Unix socket for one companion program of the same user and exchanges framed JSON
 * messages with it. The constructor opens the socket before the loop thread starts; from then on
 * accepting, reading, writing and dropping run on that thread, and other threads reach it by
 * posting work. A connection counts as paired only after its first message is a join, which is
 * answered with a joined message. Later messages go to the received event, and losing a joined
 * companion reports pairing false.
 */
#include "platform/net/unix_watch_link.h"

#include <atomic>
#include <cerrno>
#include <poll.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

#include "platform/core/log.h"
#include "platform/core/xdg_dirs.h"
#include "platform/net/frames.h"
#include "platform/net/io_loop.h"
#include "platform/net/sockets.h"

namespace net {

std::filesystem::path defaultWatchSocketPath() { return xdg::userRuntimeDir() / "watch.sock"; }

// The size check makes the match exact: a join with one more key beside it is refused.
bool isWatchJoin(const Json& message) {
    const auto join = boolField(message, kWatchJoinKey);
    return message.size() == 1 && join && *join;
}

bool isWatchJoined(const Json& message) {
    const auto joined = boolField(message, kWatchJoinedKey);
    return message.size() == 1 && joined && *joined;
}

namespace {

// 64 << 10 is 65536 bytes, or sixteen full reads of the 4096-byte buffer in onCompanion.
constexpr size_t kMaxWatchReadPerWake = 64 << 10;
constexpr double kWatchAcceptRetryDelay = 0.25;

std::optional<sockaddr_un> unixAddress(const std::filesystem::path& path) {
    sockaddr_un a{};
    a.sun_family = AF_UNIX;
    const std::string p = path.string();
    // A path that exactly fills sun_path is refused too, which keeps the last byte as the
    // terminating zero.
    if (p.empty() || p.size() >= sizeof a.sun_path) return std::nullopt;
    std::copy(p.begin(), p.end(), a.sun_path);
    return a;
}

// True when a program holds a listening socket at `address`. Never waits: a listener too busy to
// take the connection now is alive all the same.
bool someoneListens(const sockaddr_un& address) {
    Fd probe(::socket(AF_UNIX, SOCK_STREAM | SOCK_NONBLOCK | SOCK_CLOEXEC, 0));
    // A leftover socket file with no listener refuses the connection, which gives false. The probe
    // closes on return, so a live listener sees one brief connection.
    if (::connect(probe.get(), reinterpret_cast<const sockaddr*>(&address), sizeof address) == 0) return true;
    return errno == EAGAIN || errno == EINPROGRESS;
}

}  // namespace

// Callbacks given to the loop hold a shared_ptr to this object, so it outlives the link for as
// long as one of them is kept.
struct UnixWatchLink::Impl : std::enable_shared_from_this<Impl> {
    std::filesystem::path path;
    WatchEvents events;
    std::shared_ptr<IoLoop> loop;
    Fd listener;
    // Set only once bind and listen have both succeeded, so the destructor cannot delete a socket
    // file that belongs to another program.
    bool ownsPath = false;
    // Loop thread only. `companion` is the one connection taken; it counts as joined once it said so.
    Fd companion;
    // Framed bytes the socket has not taken yet.
    std::string out;
    FrameReader reader{kMaxWatchMessageBytes};
    bool acceptPaused = false;
    // Written on the loop thread and read by paired() and send() from other threads, hence atomic.
    std::atomic<bool> joined{false};

    Impl(std::filesystem::path p, WatchEvents e) : path(std::move(p)), events(std::move(e)) {}
    ~Impl() {
        if (ownsPath) {
            std::error_code ec;
            std::filesystem::remove(path, ec);
        }
    }

    void log(const std::string& text) { qlog::line("watch link: " + text); }

    // Every early return leaves the listener invalid: watchBase then watches nothing and
    // listening() is false, but the link object stays usable.
    void open() {
        const auto address = unixAddress(path);
        if (!address) {
            log("socket path " + path.string() + " is too long; no watch");
            return;
        }
        // Whoever can enter the folder can join and start measurements: it must be ours alone.
        if (const std::string why = xdg::makePrivateDir(path.parent_path()); !why.empty()) {
            log("the folder " + path.parent_path().string() + " is not used: " + why + "; no watch");
            return;
        }
        struct stat st {};
        // lstat looks at the entry itself, so a symbolic link is judged and removed as a link and
        // its target is left alone.
        if (::lstat(path.c_str(), &st) == 0) {
            if (S_ISSOCK(st.st_mode) && someoneListens(*address)) {
                log("another program listens at " + path.string() + "; no watch for this one");
                return;
            }
            if (S_ISDIR(st.st_mode)) {
                log("a folder is in the way at " + path.string() + "; no watch");
                return;
            }
            // A socket left by an ended program, or a stray file, in a folder that is ours alone.
            if (!S_ISSOCK(st.st_mode)) log("a leftover file at " + path.string() + " is replaced");
            std::error_code ec;
            // bind fails on a path that exists, even when nobody listens there any more.
            std::filesystem::remove(path, ec);
        }
        listener = Fd(::socket(AF_UNIX, SOCK_STREAM | SOCK_NONBLOCK | SOCK_CLOEXEC, 0));
        if (::bind(listener.get(), reinterpret_cast<const sockaddr*>(&*address), sizeof *address) != 0 ||
            ::listen(listener.get(), 4) != 0) {
            log("cannot listen at " + path.string() + ": " + systemError());
            listener.reset();
            return;
        }
        ownsPath = true;
    }

    // Once the loop is stopping, events are swallowed and no handler is called.
    template <typename Fn, typename... Args>
    void emit(const Fn& fn, Args&&... args) {
        if (fn && !loop->stopping()) fn(std::forward<Args>(args)...);
    }

    void watchBase() {
        if (!listener.valid()) return;
        auto me = shared_from_this();
        loop->watch(listener.get(), POLLIN, [me](short) { me->acceptCompanion(); });
    }

    void acceptCompanion() {
        Fd fd(::accept4(listener.get(), nullptr, nullptr, SOCK_NONBLOCK | SOCK_CLOEXEC));
        if (!fd.valid()) {
            // Other errors, such as a connection that vanished before it was accepted, just wait
            // for the next wake.
            if (errno == EMFILE || errno == ENFILE || errno == ENOBUFS || errno == ENOMEM) pauseAccepting();
            return;
        }
        ucred peer{};
        socklen_t len = sizeof peer;
        // The kernel supplies the peer's user id, so the companion cannot choose it. Returning
        // closes the connection through fd.
        if (::getsockopt(fd.get(), SOL_SOCKET, SO_PEERCRED, &peer, &len) != 0 || peer.uid != ::geteuid()) {
            log("a program of another user is turned away");
            return;
        }
        if (joined.load()) {
            log("a second companion is turned away");
            return;
        }
        // One that connected and has not said join yet gives way to the newer one.
        if (companion.valid()) drop("");
        companion = std::move(fd);
        // A fresh reader and an empty output buffer keep a half-received or half-sent frame of the
        // previous connection out of this one.
        reader = FrameReader(kMaxWatchMessageBytes);
        out.clear();
        auto me = shared_from_this();
        loop->watch(companion.get(), POLLIN, [me](short revents) { me->onCompanion(revents); });
    }

    // poll() would report the waiting connection again at once; wait for descriptors instead.
    void pauseAccepting() {
        if (acceptPaused) return;
        acceptPaused = true;
        log("out of file descriptors; not accepting companions for a while");
        loop->setEvents(listener.get(), 0);
        auto me = shared_from_this();
        loop->after(kWatchAcceptRetryDelay, [me] {
            me->acceptPaused = false;
            me->loop->setEvents(me->listener.get(), POLLIN);
        });
    }

    // Unwatching comes before closing, because the system may give the same descriptor number to
    // the next file opened. The exchange reports the loss at most once per join, and not at all
    // for a connection that never joined.
    void drop(const std::string& why) {
        if (!companion.valid()) return;
        if (!why.empty()) log(why + "; companion dropped");
        loop->unwatch(companion.get());
        companion.reset();
        if (joined.exchange(false)) emit(events.pairing, false);
    }

    void onMessage(const Json& message) {
        if (joined.load()) return emit(events.received, message);
        if (!isWatchJoin(message)) return drop("a first message that is not a join");
        // Set before the reply, because sendNow discards everything while joined is false. If
        // sending the reply drops the companion, pairing true is not reported.
        joined = true;
        sendNow(Json{{kWatchJoinedKey, true}}.dump());
        if (companion.valid()) emit(events.pairing, true);
    }

    // Reads a bounded amount per wake, so a companion sending nonstop cannot hold up the thread.
    void onCompanion(short revents) {
        if (revents & POLLOUT) flush();
        // The flush above may have dropped the companion. Hang-ups and errors go on to recv, which
        // tells how the connection ended.
        if (!companion.valid() || !(revents & (POLLIN | POLLHUP | POLLERR))) return;
        char buffer[4096];
        // Data left in the socket when the limit is reached makes poll() report it again on the
        // next round.
        for (size_t total = 0; total < kMaxWatchReadPerWake;) {
            const ssize_t n = ::recv(companion.get(), buffer, sizeof buffer, 0);
            if (n == 0) return drop("");
            if (n < 0) {
                if (errno != EAGAIN && errno != EWOULDBLOCK) drop("");
                return;
            }
            total += static_cast<size_t>(n);
            reader.feed(buffer, static_cast<size_t>(n));
            while (auto body = reader.next()) {
                const auto message = parseJson(*body, kMaxWatchMessageBytes);
                if (!message || !message->is_object()) return drop("a message that is not a JSON object");
                onMessage(*message);
                // Handling a message can drop the companion, and the next recv would then use a
                // closed descriptor.
                if (!companion.valid()) return;
            }
            if (reader.overLimit()) return drop("a message of " + std::to_string(reader.announcedSize()) + " bytes");
        }
    }

    void sendNow(const std::string& body) {
        if (!companion.valid() || !joined.load()) return;
        out += frame(body);
        // 1u << 20 is 1 MiB, measured over the unsent backlog plus the new frame, before trying to
        // send.
        if (out.size() > (1u << 20)) return drop("the companion does not read");
        flush();
    }

    void flush() {
        while (companion.valid() && !out.empty()) {
            // MSG_NOSIGNAL turns a write to a closed connection into an error instead of a SIGPIPE
            // that would end the process.
            const ssize_t n = ::send(companion.get(), out.data(), out.size(), MSG_NOSIGNAL);
            if (n < 0) {
                if (errno == EAGAIN || errno == EWOULDBLOCK) break;
                return drop("");
            }
            out.erase(0, static_cast<size_t>(n));
        }
        // POLLOUT is requested only while bytes remain, since an idle socket is nearly always
        // writable and would wake the loop constantly. If 60 of 100 bytes go out, the other 40
        // wait for onCompanion to call flush again.
        if (companion.valid()) loop->setEvents(companion.get(), static_cast<short>(POLLIN | (out.empty() ? 0 : POLLOUT)));
    }
};

UnixWatchLink::UnixWatchLink(std::filesystem::path path, WatchEvents events)
    : impl_(std::make_shared<Impl>(std::move(path), std::move(events))) {
    impl_->open();
    impl_->loop = IoLoop::start("watch link");
    // Posted so that watching starts on the loop thread; it has to follow construction because
    // watchBase calls shared_from_this.
    impl_->loop->post([impl = impl_] { impl->watchBase(); });
}

UnixWatchLink::~UnixWatchLink() { impl_->loop->stop(); }

bool UnixWatchLink::paired() const { return impl_->joined.load(); }
bool UnixWatchLink::listening() const { return impl_->listener.valid(); }

// True means the message was queued, not delivered: sendNow checks again on the loop thread and
// discards it if the companion has left by then. Invalid UTF-8 is replaced in the dump, which
// would otherwise throw.
bool UnixWatchLink::send(const Json& message) {
    if (!impl_->joined.load()) return false;
    std::string body = message.dump(-1, ' ', false, Json::error_handler_t::replace);
    if (body.size() > kMaxWatchMessageBytes) return false;
    impl_->loop->post([impl = impl_, body = std::move(body)] { impl->sendNow(body); });
    return true;
}

WatchLinkFactory unixWatchLinkFactory(std::filesystem::path path) {
    return [path](WatchEvents events) -> std::unique_ptr<WatchLink> {
        return std::make_unique<UnixWatchLink>(path, std::move(events));
    };
}

}  // namespace net
