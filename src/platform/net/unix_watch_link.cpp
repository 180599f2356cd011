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

std::filesystem::path defaultWatchSocketPath() { return xdg::runtimeBase() / "quorvex" / "watch.sock"; }

namespace {

std::optional<sockaddr_un> unixAddress(const std::filesystem::path& path) {
    sockaddr_un a{};
    a.sun_family = AF_UNIX;
    const std::string p = path.string();
    if (p.empty() || p.size() >= sizeof a.sun_path) return std::nullopt;
    std::copy(p.begin(), p.end(), a.sun_path);
    return a;
}

// True when a program answers at `address`.
bool someoneListens(const sockaddr_un& address) {
    Fd probe(::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0));
    return ::connect(probe.get(), reinterpret_cast<const sockaddr*>(&address), sizeof address) == 0;
}

}  // namespace

struct UnixWatchLink::Impl : std::enable_shared_from_this<Impl> {
    std::filesystem::path path;
    WatchEvents events;
    std::shared_ptr<IoLoop> loop;
    Fd listener;
    bool ownsPath = false;
    // Loop thread only:
    Fd companion;
    std::string out;
    FrameReader reader{kMaxWatchMessageBytes};
    std::atomic<bool> joined{false};

    Impl(std::filesystem::path p, WatchEvents e) : path(std::move(p)), events(std::move(e)) {}
    ~Impl() {
        if (ownsPath) {
            std::error_code ec;
            std::filesystem::remove(path, ec);
        }
    }

    void log(const std::string& text) { qlog::line("watch link: " + text); }

    void open() {
        const auto address = unixAddress(path);
        if (!address) {
            log("socket path " + path.string() + " is too long; no watch");
            return;
        }
        std::error_code ec;
        std::filesystem::create_directories(path.parent_path(), ec);
        ::chmod(path.parent_path().c_str(), 0700);
        if (std::filesystem::is_socket(std::filesystem::symlink_status(path, ec))) {
            if (someoneListens(*address)) {
                log("another program listens at " + path.string() + "; no watch for this one");
                return;
            }
            std::filesystem::remove(path, ec);
        }
        listener = Fd(::socket(AF_UNIX, SOCK_STREAM | SOCK_NONBLOCK | SOCK_CLOEXEC, 0));
        const mode_t old = ::umask(0077);
        const bool bound = ::bind(listener.get(), reinterpret_cast<const sockaddr*>(&*address), sizeof *address) == 0;
        ::umask(old);
        if (!bound || ::listen(listener.get(), 4) != 0) {
            log("cannot listen at " + path.string() + ": " + systemError());
            listener.reset();
            return;
        }
        ownsPath = true;
    }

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
        if (!fd.valid()) return;
        if (companion.valid()) {
            log("a second companion is turned away");
            return;
        }
        companion = std::move(fd);
        reader = FrameReader(kMaxWatchMessageBytes);
        out.clear();
        auto me = shared_from_this();
        loop->watch(companion.get(), POLLIN, [me](short revents) { me->onCompanion(revents); });
        joined = true;
        emit(events.pairing, true);
    }

    void drop(const std::string& why) {
        if (!companion.valid()) return;
        if (!why.empty()) log(why + "; companion dropped");
        loop->unwatch(companion.get());
        companion.reset();
        joined = false;
        emit(events.pairing, false);
    }

    void onCompanion(short revents) {
        if (revents & POLLOUT) flush();
        if (!companion.valid() || !(revents & (POLLIN | POLLHUP | POLLERR))) return;
        char buffer[4096];
        for (;;) {
            const ssize_t n = ::recv(companion.get(), buffer, sizeof buffer, 0);
            if (n == 0) return drop("");
            if (n < 0) {
                if (errno != EAGAIN && errno != EWOULDBLOCK) drop("");
                return;
            }
            reader.feed(buffer, static_cast<size_t>(n));
            while (auto body = reader.next()) {
                const auto message = parseJson(*body, kMaxWatchMessageBytes);
                if (!message || !message->is_object()) return drop("a message that is not a JSON object");
                emit(events.received, *message);
                if (!companion.valid()) return;
            }
            if (reader.overLimit()) return drop("a message of " + std::to_string(reader.announcedSize()) + " bytes");
        }
    }

    void sendNow(const std::string& body) {
        if (!companion.valid()) return;
        out += frame(body);
        if (out.size() > (1u << 20)) return drop("the companion does not read");
        flush();
    }

    void flush() {
        while (companion.valid() && !out.empty()) {
            const ssize_t n = ::send(companion.get(), out.data(), out.size(), MSG_NOSIGNAL);
            if (n < 0) {
                if (errno == EAGAIN || errno == EWOULDBLOCK) break;
                return drop("");
            }
            out.erase(0, static_cast<size_t>(n));
        }
        if (companion.valid()) loop->setEvents(companion.get(), static_cast<short>(POLLIN | (out.empty() ? 0 : POLLOUT)));
    }
};

UnixWatchLink::UnixWatchLink(std::filesystem::path path, WatchEvents events)
    : impl_(std::make_shared<Impl>(std::move(path), std::move(events))) {
    impl_->open();
    impl_->loop = IoLoop::start("watch link");
    impl_->loop->post([impl = impl_] { impl->watchBase(); });
}

UnixWatchLink::~UnixWatchLink() { impl_->loop->stop(); }

bool UnixWatchLink::paired() const { return impl_->joined.load(); }
bool UnixWatchLink::listening() const { return impl_->listener.valid(); }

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
