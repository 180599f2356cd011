#pragma once
// Small pieces for the links' own POSIX sockets: an owned descriptor and IPv4 addresses.
#include <cstdint>
#include <netinet/in.h>
#include <optional>
#include <string>

namespace net {

// Owns one file descriptor; closes it when it goes.
class Fd {
public:
    Fd() = default;
    explicit Fd(int fd) : fd_(fd) {}
    ~Fd() { reset(); }
    Fd(Fd&& o) noexcept : fd_(o.release()) {}
    Fd& operator=(Fd&& o) noexcept {
        if (this != &o) reset(o.release());
        return *this;
    }
    Fd(const Fd&) = delete;
    Fd& operator=(const Fd&) = delete;

    int get() const { return fd_; }
    bool valid() const { return fd_ >= 0; }
    int release() {
        const int fd = fd_;
        fd_ = -1;
        return fd;
    }
    void reset(int fd = -1);

private:
    int fd_ = -1;
};

// "a.b.c.d" and a port as a socket address; none for anything else.
std::optional<sockaddr_in> ipv4Address(const std::string& host, uint16_t port);
std::string addressText(const sockaddr_in& address);  // "a.b.c.d:port"
uint16_t portOf(int socketFd);                          // the bound local port, 0 on failure

// The last system error as text.
std::string systemError();

}  // namespace net
