#pragma once
// Small pieces for the links' own POSIX sockets: an owned descriptor and IPv4 addresses.
#include <cstdint>
#include <netinet/in.h>
#include <optional>
#include <string>
#include <sys/types.h>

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
std::string hostText(const sockaddr_in& address);     // "a.b.c.d"
uint16_t portOf(int socketFd);                          // the bound local port, 0 on failure

// Asks the kernel to stamp each datagram as it arrives, for receiveStamped().
void stampArrivals(int socketFd);

// One datagram read into `buffer` (its size, or -1 as recvfrom), with the sender's address and how
// long ago it arrived by the kernel's stamp: the time the reading thread took to be woken and run
// is not part of a datagram's travel. 0 without a stamp, or with one no clock can place (the wall
// clock stepped, or over a second old).
struct ReceivedDatagram {
    ssize_t size = -1;
    sockaddr_in from{};
    double arrivedAgo = 0;  // s
};
ReceivedDatagram receiveStamped(int socketFd, char* buffer, size_t capacity);

// The last system error as text.
std::string systemError();

}  // namespace net
