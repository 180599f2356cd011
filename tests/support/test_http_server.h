#pragma once
// A small HTTP/1.1 server on 127.0.0.1 for client tests: one thread, one connection at a time,
// each request answered as the test's handler says, then the connection closed.
#include <atomic>
#include <cstddef>
#include <functional>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

namespace nettest {

struct Received {
    std::string target;   // "/path?query" as it came
    std::string headers;  // the header lines as they came
};

struct Reply {
    int status = 200;
    std::string body{};
    std::string contentType = "application/json";
    bool declareLength = true;  // send Content-Length; else the body ends when the connection does
    size_t streamBytes = 0;     // when set, that many filler bytes are sent as the body instead
    bool hang = false;          // read the request and never answer (until the client gives up)
};

class TestHttpServer {
public:
    using Handler = std::function<Reply(const Received&)>;
    explicit TestHttpServer(Handler handler);
    ~TestHttpServer();
    TestHttpServer(const TestHttpServer&) = delete;
    TestHttpServer& operator=(const TestHttpServer&) = delete;

    std::string base() const;  // "http://127.0.0.1:<port>"
    int port() const { return port_; }
    std::vector<Received> received() const;
    size_t bodyBytesSent() const { return sent_.load(); }

    // A port on 127.0.0.1 where nothing listens (bound, then closed).
    static int closedPort();

private:
    void run();
    void serve(int connection);
    bool sendAll(int connection, const char* data, size_t size, bool countAsBody);
    bool waitFor(int fd, short events);  // false once the server stops

    Handler handler_;
    int listener_ = -1;
    int stopPipe_[2] = {-1, -1};
    int port_ = 0;
    mutable std::mutex mutex_;
    std::vector<Received> received_;
    std::atomic<size_t> sent_ = 0;
    std::thread thread_;
};

}  // namespace nettest
