// A datagram's arrival is placed by the kernel's stamp: read long after it came, it still says
// when it came, so a clock sample does not carry the time its reader took to run.
#include <gtest/gtest.h>

#include <chrono>
#include <sys/socket.h>
#include <thread>

#include "platform/net/sockets.h"

namespace net {
namespace {

double secondsSince(std::chrono::steady_clock::time_point t) {
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - t).count();
}

TEST(ReceiveStamped, ADatagramReadLateSaysWhenItArrived) {
    Fd in(::socket(AF_INET, SOCK_DGRAM, 0)), out(::socket(AF_INET, SOCK_DGRAM, 0));
    const auto any = ipv4Address("127.0.0.1", 0);
    ASSERT_EQ(::bind(in.get(), reinterpret_cast<const sockaddr*>(&*any), sizeof *any), 0);
    stampArrivals(in.get());
    const auto to = ipv4Address("127.0.0.1", portOf(in.get()));
    // The kernel turns its stamping on a moment after the first socket asks for it; until then a
    // datagram is stamped as it is read. So a few tries, each read 300 ms after it was sent.
    for (int attempt = 0; attempt < 5; ++attempt) {
        const auto sent = std::chrono::steady_clock::now();
        ASSERT_EQ(::sendto(out.get(), "sync", 4, 0, reinterpret_cast<const sockaddr*>(&*to), sizeof *to), 4);
        std::this_thread::sleep_for(std::chrono::milliseconds(300));
        char buffer[16];
        const ReceivedDatagram r = receiveStamped(in.get(), buffer, sizeof buffer);
        const double sinceSent = secondsSince(sent);
        ASSERT_EQ(r.size, 4);
        EXPECT_EQ(std::string(buffer, 4), "sync");
        EXPECT_EQ(r.from.sin_port, htons(portOf(out.get())));
        EXPECT_LE(r.arrivedAgo, sinceSent);  // it cannot have arrived before it was sent
        if (r.arrivedAgo > 0.15) return;     // it waited in the socket for most of the 300 ms
    }
    ADD_FAILURE() << "no datagram carried its arrival time";
}

TEST(ReceiveStamped, WithoutStampsTheDatagramIsStillRead) {
    Fd in(::socket(AF_INET, SOCK_DGRAM | SOCK_NONBLOCK, 0)), out(::socket(AF_INET, SOCK_DGRAM, 0));
    const auto any = ipv4Address("127.0.0.1", 0);
    ASSERT_EQ(::bind(in.get(), reinterpret_cast<const sockaddr*>(&*any), sizeof *any), 0);
    char buffer[16];
    EXPECT_LT(receiveStamped(in.get(), buffer, sizeof buffer).size, 0);  // nothing there yet
    const auto to = ipv4Address("127.0.0.1", portOf(in.get()));
    ASSERT_EQ(::sendto(out.get(), "x", 1, 0, reinterpret_cast<const sockaddr*>(&*to), sizeof *to), 1);
    ReceivedDatagram r;
    for (int i = 0; i < 5000 && r.size < 0; ++i) {
        r = receiveStamped(in.get(), buffer, sizeof buffer);
        if (r.size < 0) std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    EXPECT_EQ(r.size, 1);
    EXPECT_EQ(r.arrivedAgo, 0);
}

}  // namespace
}  // namespace net
