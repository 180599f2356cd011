/*
 * Wraps the POSIX socket calls the links share: owning descriptors, turning IPv4 addresses into
 * text and back, and reading datagrams together with their age. A socket goes through
 * stampArrivals once before receiveStamped can find a kernel stamp on what it reads. A failed read
 * returns before any other system call, so errno still holds its cause for systemError.
 */
#include "platform/net/sockets.h"

#include <arpa/inet.h>
#include <cerrno>
#include <cstring>
#include <sys/socket.h>
#include <sys/uio.h>
#include <ctime>
#include <unistd.h>

namespace net {

void Fd::reset(int fd) {
    if (fd_ >= 0) ::close(fd_);
    fd_ = fd;
}

std::optional<sockaddr_in> ipv4Address(const std::string& host, uint16_t port) {
    sockaddr_in a{};
    a.sin_family = AF_INET;
    a.sin_port = htons(port);
    if (::inet_pton(AF_INET, host.c_str(), &a.sin_addr) != 1) return std::nullopt;
    return a;
}

std::string hostText(const sockaddr_in& address) {
    char text[INET_ADDRSTRLEN] = {};
    ::inet_ntop(AF_INET, &address.sin_addr, text, sizeof text);
    return text;
}

std::string addressText(const sockaddr_in& address) {
    return hostText(address) + ":" + std::to_string(ntohs(address.sin_port));
}

uint16_t portOf(int socketFd) {
    sockaddr_in a{};
    socklen_t len = sizeof a;
    if (::getsockname(socketFd, reinterpret_cast<sockaddr*>(&a), &len) != 0) return 0;
    return ntohs(a.sin_port);
}

void stampArrivals(int socketFd) {
    const int one = 1;
    ::setsockopt(socketFd, SOL_SOCKET, SO_TIMESTAMPNS, &one, sizeof one);
}

ReceivedDatagram receiveStamped(int socketFd, char* buffer, size_t capacity) {
    ReceivedDatagram r;
    iovec io{buffer, capacity};
    // Room for one control message carrying a timespec, aligned because the CMSG macros read it as
    // cmsghdr structures.
    alignas(cmsghdr) char control[CMSG_SPACE(sizeof(timespec))];
    msghdr message{};
    message.msg_name = &r.from;
    message.msg_namelen = sizeof r.from;
    message.msg_iov = &io;
    message.msg_iovlen = 1;
    message.msg_control = control;
    message.msg_controllen = sizeof control;
    r.size = ::recvmsg(socketFd, &message, 0);
    if (r.size < 0) return r;
    // The kernel stamps with the wall clock: read it now too, and keep only the difference.
    timespec wall{};
    ::clock_gettime(CLOCK_REALTIME, &wall);
    for (cmsghdr* c = CMSG_FIRSTHDR(&message); c; c = CMSG_NXTHDR(&message, c)) {
        if (c->cmsg_level != SOL_SOCKET || c->cmsg_type != SCM_TIMESTAMPNS) continue;
        timespec stamp{};
        std::memcpy(&stamp, CMSG_DATA(c), sizeof stamp);
        // The nanosecond part may be negative and still adds up: now 12.1 s and stamp 11.9 s give
        // 1 + (-0.8) = 0.2 s.
        const double ago = static_cast<double>(wall.tv_sec - stamp.tv_sec) +
                           static_cast<double>(wall.tv_nsec - stamp.tv_nsec) * 1e-9;
        if (ago >= 0 && ago <= 1) r.arrivedAgo = ago;
    }
    return r;
}

// Call it right after the failure, since a later system call may overwrite errno.
std::string systemError() { return std::strerror(errno); }

}  // namespace net
