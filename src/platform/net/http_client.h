#pragma once
// HTTP(S) GET requests off the main thread, with their completion handed to the main queue.
// Certificates and host names are always verified; only http and https addresses are fetched.
#include <cstddef>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "platform/dispatch/main_queue.h"
#include "platform/net/json.h"

namespace net {

enum class HttpError {
    none,
    timeout,     // no connection, or no complete reply, within the request's time
    network,     // no reply: refused, unreachable, name not found, TLS failure, bad or refused address
    httpStatus,  // a reply with a status of 400 or more (the body is kept)
    tooLarge,    // the body would pass the request's size limit; the transfer was stopped there
    cancelled,   // cancelled, or the client went away first
};
const char* describe(HttpError error);

struct HttpResult {
    HttpError error = HttpError::none;
    long status = 0;     // the reply's HTTP status; 0 when none arrived
    std::string body;    // the reply's body; empty after tooLarge and cancelled
    std::string detail;  // a short cause for log lines (never the address)
    bool ok() const { return error == HttpError::none; }
};

struct JsonResult {
    HttpResult http;
    std::optional<Json> json;  // none when the request failed or its body is not JSON
    bool ok() const { return http.ok() && json.has_value(); }
};

struct HttpRequest {
    std::string url{};
    double connectTimeout = 10.0;            // seconds to reach the server
    double timeout = 20.0;                   // seconds for the whole exchange
    size_t maxBodyBytes = 4 * 1024 * 1024;   // a longer body ends the transfer as tooLarge
    std::vector<std::string> headers{};      // extra request headers, "Name: value"
};

// Stops a request. The completion still runs, once, with error cancelled, unless the result
// was already on its way. Copies share the request; a default handle does nothing.
class HttpTask {
public:
    HttpTask() = default;
    void cancel() const;

    struct State;  // shared with the transfer thread

private:
    friend class HttpClient;
    std::shared_ptr<State> state_;
};

class HttpClient {
public:
    // Completions run on `completions` (by default the program's main queue), in the order the
    // results arrive. The client's transfers run on one thread of its own.
    HttpClient();
    explicit HttpClient(dispatch::MainQueue& completions);
    // Cancels what is still running; those completions run with error cancelled.
    ~HttpClient();
    HttpClient(const HttpClient&) = delete;
    HttpClient& operator=(const HttpClient&) = delete;

    // Starts a GET and returns at once; `done` runs on the completion queue exactly once.
    HttpTask get(HttpRequest request, std::function<void(HttpResult)> done);
    // The same, asking for JSON; the body is parsed off the main thread (limit: maxBodyBytes).
    HttpTask getJson(HttpRequest request, std::function<void(JsonResult)> done);

    struct Core;

private:
    HttpTask submit(HttpRequest request, std::function<void(HttpResult&&)> finish);

    dispatch::MainQueue& completions_;
    std::shared_ptr<Core> core_;
};

}  // namespace net
