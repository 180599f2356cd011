/*
 * Answers HTTP requests from a background thread that polls, accepts, serves and closes one
 * connection after another. Every blocking wait goes through waitFor, which also watches a stop
 * pipe, so the destructor can end the thread in the middle of a wait. The test's thread and the
 * server's thread share the list of requests, guarded by a mutex, and an atomic count of body
 * bytes. The handler runs on the server's thread.
 */
#include "support/test_http_server.h"

#include <arpa/inet.h>
#include <algorithm>
#include <cstdlib>
#include <fcntl.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

namespace nettest {
namespace {

int listenOnLoopback(int& port) {
    const int fd = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (fd < 0) std::abort();
    const int yes = 1;
    setsockopt(fd, SOL_SOCKET, SO_REUSEADDR, &yes, sizeof yes);
    sockaddr_in addr{};
    addr.sin_family = AF_INET;
    addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    // Port 0 lets the kernel pick a free port; getsockname below reads back which one it was.
    addr.sin_port = 0;
    if (bind(fd, reinterpret_cast<sockaddr*>(&addr), sizeof addr) != 0 || listen(fd, 16) != 0) std::abort();
    socklen_t len = sizeof addr;
    getsockname(fd, reinterpret_cast<sockaddr*>(&addr), &len);
    port = ntohs(addr.sin_port);
    return fd;
}

const char* reason(int status) {
    switch (status) {
        case 200: return "OK";
        case 204: return "No Content";
        case 404: return "Not Found";
        case 500: return "Internal Server Error";
        default: return "Status";
    }
}

}  // namespace

TestHttpServer::TestHttpServer(Handler handler) : handler_(std::move(handler)) {
    listener_ = listenOnLoopback(port_);
    if (pipe2(stopPipe_, O_CLOEXEC) != 0) std::abort();
    // Started last, since run polls the listener and the stop pipe at once.
    thread_ = std::thread([this] { run(); });
}

TestHttpServer::~TestHttpServer() {
    const char stop = 1;
    (void)!write(stopPipe_[1], &stop, 1);
    // The descriptors are closed only after the join, because the thread uses them until it ends.
    // A handler still running is waited for.
    thread_.join();
    close(listener_);
    close(stopPipe_[0]);
    close(stopPipe_[1]);
}

std::string TestHttpServer::base() const { return "http://127.0.0.1:" + std::to_string(port_); }

std::vector<Received> TestHttpServer::received() const {
    std::lock_guard lock(mutex_);
    return received_;
}

int TestHttpServer::closedPort() {
    int port = 0;
    close(listenOnLoopback(port));
    return port;
}

// Blocks without a time limit, polling again if poll fails, as when a signal interrupts it. The
// stop byte is never read, so after it is written each later call returns false too, which unwinds
// sendAll, serve and run in turn. True can also mean an error or hang-up on fd, which the caller's
// next recv or send reports.
bool TestHttpServer::waitFor(int fd, short events) {
    pollfd fds[2] = {{fd, events, 0}, {stopPipe_[0], POLLIN, 0}};
    while (poll(fds, 2, -1) < 0) {
    }
    return (fds[1].revents & POLLIN) == 0;
}

void TestHttpServer::run() {
    while (waitFor(listener_, POLLIN)) {
        const int connection = accept4(listener_, nullptr, nullptr, SOCK_CLOEXEC);
        if (connection < 0) continue;
        serve(connection);
        close(connection);
    }
}

bool TestHttpServer::sendAll(int connection, const char* data, size_t size, bool countAsBody) {
    while (size > 0) {
        if (!waitFor(connection, POLLOUT)) return false;
        const ssize_t n = send(connection, data, size, MSG_NOSIGNAL);
        if (n <= 0) return false;  // the client closed the connection
        data += n;
        size -= static_cast<size_t>(n);
        // Counted after each send, so the total grows during a stream and stops where the client
        // left. It counts bytes handed to the kernel, not bytes the client has read.
        if (countAsBody) sent_ += static_cast<size_t>(n);
    }
    return true;
}

void TestHttpServer::serve(int connection) {
    std::string request;
    char buffer[4096];
    while (request.find("\r\n\r\n") == std::string::npos) {
        if (!waitFor(connection, POLLIN)) return;
        const ssize_t n = recv(connection, buffer, sizeof buffer, 0);
        if (n <= 0) return;
        request.append(buffer, static_cast<size_t>(n));
    }
    Received got;
    const size_t lineEnd = request.find("\r\n");
    // For "GET /a?b=1 HTTP/1.1" the first space is at 3, so the target starts at 4 and runs to the
    // space at 10: "/a?b=1".
    const size_t targetStart = request.find(' ') + 1;
    got.target = request.substr(targetStart, request.find(' ', targetStart) - targetStart);
    got.headers = request.substr(lineEnd + 2);
    {
        // Recorded before the handler runs, so hanging requests are listed too. The lock is
        // released by then, so a handler may call received() without a deadlock.
        std::lock_guard lock(mutex_);
        received_.push_back(got);
    }
    const Reply reply = handler_(got);
    if (reply.hang) {
        // Wait until the client hangs up (its time-out or cancel) or the server stops.
        while (waitFor(connection, POLLIN) && recv(connection, buffer, sizeof buffer, 0) > 0) {
        }
        return;
    }
    const size_t length = reply.streamBytes > 0 ? reply.streamBytes : reply.body.size();
    std::string head = "HTTP/1.1 " + std::to_string(reply.status) + " " + reason(reply.status) + "\r\n" +
                       "Content-Type: " + reply.contentType + "\r\nConnection: close\r\n";
    if (reply.declareLength) head += "Content-Length: " + std::to_string(length) + "\r\n";
    head += "\r\n";
    if (!sendAll(connection, head.data(), head.size(), false)) return;
    if (reply.streamBytes == 0) {
        sendAll(connection, reply.body.data(), reply.body.size(), true);
        return;
    }
    // One block is reused for the whole stream: 100000 bytes go out as 65536 and then 34464.
    const std::string chunk(64 * 1024, 'x');
    for (size_t left = reply.streamBytes; left > 0;) {
        const size_t n = std::min(left, chunk.size());
        if (!sendAll(connection, chunk.data(), n, true)) return;
        left -= n;
    }
}

}  // namespace nettest
