/*
 * Runs all transfers of a client on one thread around a libcurl multi handle. submit() queues a
 * shared State and wakes the thread; run() sets it up, drives it and passes the outcome to
 * finish(), which logs it, frees the curl objects and calls the stored callback. The callbacks
 * made by get() and getJson() only post to the completion queue, so the caller's code stays off
 * the transfer thread. Cancelling sets a flag that run() acts on in its next pass.
 */
#include "platform/net/http_client.h"

#include <algorithm>
#include <atomic>
#include <cmath>
#include <map>
#include <mutex>
#include <thread>

#include <curl/curl.h>

#include "platform/core/log.h"
#include "platform/dispatch/worker_pool.h"
#include "platform/net/url.h"

namespace net {

const char* describe(HttpError error) {
    switch (error) {
        case HttpError::none: return "ok";
        case HttpError::timeout: return "timed out";
        case HttpError::network: return "network error";
        case HttpError::httpStatus: return "HTTP error status";
        case HttpError::tooLarge: return "too large";
        case HttpError::cancelled: return "cancelled";
    }
    return "unknown";
}

struct HttpTask::State {
    HttpRequest request;
    std::function<void(HttpResult&&)> finish;  // runs on the transfer thread, once
    std::atomic<bool> cancelled{false};
    // Weak, so that a task handle kept after the client is gone doesn't keep the multi handle
    // alive; cancel() then finds no core and only sets the flag.
    std::weak_ptr<HttpClient::Core> core;

    // Owned by the transfer thread.
    CURL* easy = nullptr;
    curl_slist* headers = nullptr;
    std::string body;
    bool tooLarge = false;
};

// The transfer thread and its libcurl multi handle. Requests and cancels reach it through
// `incoming` and the cancelled flags, each followed by a wake-up.
struct HttpClient::Core {
    CURLM* multi = nullptr;
    std::mutex mutex;
    std::vector<std::shared_ptr<HttpTask::State>> incoming;
    bool stopping = false;
    std::thread thread;

    Core() {
        static std::once_flag once;
        // curl_global_init() has to run before other libcurl use and once is enough, however many
        // clients are made.
        std::call_once(once, [] { curl_global_init(CURL_GLOBAL_DEFAULT); });
        multi = curl_multi_init();
    }
    ~Core() { curl_multi_cleanup(multi); }

    // curl_multi_wakeup() may be called from any thread while another is inside curl_multi_poll(),
    // unlike the other multi calls, which stay on the transfer thread.
    void wake() { curl_multi_wakeup(multi); }
    void run();
};

void HttpTask::cancel() const {
    if (!state_) return;
    state_->cancelled.store(true);
    if (auto core = state_->core.lock()) core->wake();
}

namespace {

using Task = std::shared_ptr<HttpTask::State>;

size_t onBody(char* data, size_t size, size_t count, void* user) {
    auto* state = static_cast<HttpTask::State*>(user);
    const size_t n = size * count;
    // Compares the chunk with the room left, so no sum can overflow, and min() keeps the
    // subtraction from wrapping. With a limit of 100 and 90 bytes held, a chunk of 11 is refused
    // whole and a chunk of 10 still fits. This also catches bodies whose length was not declared
    // or that grow when decompressed.
    if (n > state->request.maxBodyBytes - std::min(state->body.size(), state->request.maxBodyBytes)) {
        state->tooLarge = true;
        return CURL_WRITEFUNC_ERROR;  // stops the transfer here
    }
    state->body.append(data, n);
    return n;
}

long milliseconds(double seconds) {
    // A time that is not a positive number would mean "no limit" to libcurl: use the shortest.
    if (!(seconds > 0)) return 1;
    // Rounds up so that a tiny positive time can't become 0: 0.0004 s gives 1 ms. The cap of a
    // day, 86,400,000 ms, fits a 32-bit long.
    return static_cast<long>(std::ceil(std::min(seconds, 24.0 * 3600.0) * 1000.0));
}

// On failure the handle and header list stay in `s`; the caller passes the task to finish(), which
// releases them.
bool setUp(HttpTask::State& s) {
    s.easy = curl_easy_init();
    if (s.easy == nullptr) return false;
    CURL* e = s.easy;
    bool ok = true;
    // Remembers any failure while letting the remaining options be set, so one test at the end
    // covers them all.
    auto check = [&ok](CURLcode code) { ok = ok && code == CURLE_OK; };
    check(curl_easy_setopt(e, CURLOPT_URL, s.request.url.c_str()));
    check(curl_easy_setopt(e, CURLOPT_HTTPGET, 1L));
    check(curl_easy_setopt(e, CURLOPT_PROTOCOLS_STR, "http,https"));
    check(curl_easy_setopt(e, CURLOPT_REDIR_PROTOCOLS_STR, "http,https"));
    check(curl_easy_setopt(e, CURLOPT_FOLLOWLOCATION, 1L));
    check(curl_easy_setopt(e, CURLOPT_MAXREDIRS, 5L));
    check(curl_easy_setopt(e, CURLOPT_SSL_VERIFYPEER, 1L));
    check(curl_easy_setopt(e, CURLOPT_SSL_VERIFYHOST, 2L));
    // Keeps libcurl from using signals for timeouts, which would be unsuitable in a program with
    // several threads.
    check(curl_easy_setopt(e, CURLOPT_NOSIGNAL, 1L));
    check(curl_easy_setopt(e, CURLOPT_CONNECTTIMEOUT_MS, milliseconds(s.request.connectTimeout)));
    check(curl_easy_setopt(e, CURLOPT_TIMEOUT_MS, milliseconds(s.request.timeout)));
    // A declared length over the limit stops the transfer before any of the body is read.
    check(curl_easy_setopt(e, CURLOPT_MAXFILESIZE_LARGE, static_cast<curl_off_t>(s.request.maxBodyBytes)));
    check(curl_easy_setopt(e, CURLOPT_ACCEPT_ENCODING, ""));
    check(curl_easy_setopt(e, CURLOPT_USERAGENT, "Quorvex/0.1"));
    check(curl_easy_setopt(e, CURLOPT_WRITEFUNCTION, onBody));
    // libcurl keeps this pointer for the whole transfer; the shared pointer in run()'s `active`
    // map keeps the State alive that long.
    check(curl_easy_setopt(e, CURLOPT_WRITEDATA, &s));
    for (const auto& header : s.request.headers) s.headers = curl_slist_append(s.headers, header.c_str());
    if (s.headers != nullptr) check(curl_easy_setopt(e, CURLOPT_HTTPHEADER, s.headers));
    return ok;
}

HttpResult resultOf(HttpTask::State& s, CURLcode code) {
    HttpResult r;
    curl_easy_getinfo(s.easy, CURLINFO_RESPONSE_CODE, &r.status);
    r.detail = curl_easy_strerror(code);
    // Tested first because a stop from onBody() reaches here as a write error, which would
    // otherwise be reported as a network error.
    if (s.tooLarge || code == CURLE_FILESIZE_EXCEEDED) {
        r.error = HttpError::tooLarge;
    } else if (code == CURLE_OPERATION_TIMEDOUT) {
        r.error = HttpError::timeout;
    } else if (code != CURLE_OK) {
        r.error = HttpError::network;
    } else if (r.status >= 400) {
        r.error = HttpError::httpStatus;
        r.detail = "status " + std::to_string(r.status);
        r.body = std::move(s.body);
    } else {
        r.body = std::move(s.body);
    }
    return r;
}

HttpResult cancelledResult() {
    HttpResult r;
    r.error = HttpError::cancelled;
    r.detail = "cancelled";
    return r;
}

// The easy handle goes first: libcurl does not copy the header list, so the list has to outlive
// it. Both pointers are then cleared, and a task that never got a handle passes through as well.
void release(HttpTask::State& s) {
    if (s.easy != nullptr) curl_easy_cleanup(s.easy);
    curl_slist_free_all(s.headers);
    s.easy = nullptr;
    s.headers = nullptr;
    s.body = {};
}

void finish(HttpTask::State& s, HttpResult&& result) {
    // The address's query may carry a key: the log gets the host and path only.
    std::string line = "http: GET " + hostAndPath(s.request.url) + " -> ";
    if (result.ok())
        line += std::to_string(result.status) + ", " + std::to_string(result.body.size()) + " bytes";
    else
        line += std::string(describe(result.error)) + " (" + result.detail + ")";
    qlog::line(line);
    release(s);
    // Moved out before the call so that the State, which a task handle may keep for long, no
    // longer holds the callback and what it captured.
    auto done = std::move(s.finish);
    s.finish = nullptr;
    done(std::move(result));
}

}  // namespace

// Each pass takes in new tasks, drops cancelled ones, lets libcurl work, hands out finished
// transfers and then sleeps. A task leaves through exactly one finish() call, either before it
// enters `active` or as it is removed from it.
void HttpClient::Core::run() {
    dispatch::nameThisThread("http");
    std::map<CURL*, Task> active;
    for (;;) {
        std::vector<Task> fresh;
        bool stop;
        {
            std::lock_guard lock(mutex);
            // Taken under the same lock as `stopping`, so a request queued before the stop is in
            // this batch and gets its cancelled result before the thread ends. The swap keeps the
            // lock short.
            fresh.swap(incoming);
            stop = stopping;
        }
        for (auto& task : fresh) {
            if (stop || task->cancelled.load()) {
                finish(*task, cancelledResult());
            } else if (!setUp(*task) || curl_multi_add_handle(multi, task->easy) != CURLM_OK) {
                HttpResult r;
                r.error = HttpError::network;
                r.detail = "could not start the request";
                finish(*task, std::move(r));
            } else {
                active.emplace(task->easy, task);
            }
        }
        for (auto it = active.begin(); it != active.end();) {
            if (stop || it->second->cancelled.load()) {
                // An easy handle has to leave the multi handle before finish() cleans it up.
                curl_multi_remove_handle(multi, it->first);
                finish(*it->second, cancelledResult());
                it = active.erase(it);
            } else {
                ++it;
            }
        }
        if (stop) return;

        int running = 0;
        curl_multi_perform(multi, &running);
        int left = 0;
        while (CURLMsg* msg = curl_multi_info_read(multi, &left)) {
            if (msg->msg != CURLMSG_DONE) continue;
            CURL* easy = msg->easy_handle;
            // The message belongs to libcurl and is no longer valid once its handle is removed, so
            // the handle and code are copied first.
            const CURLcode code = msg->data.result;
            auto it = active.find(easy);
            curl_multi_remove_handle(multi, easy);
            if (it == active.end()) continue;
            // Keeps the State alive past the erase, which may drop the last other reference.
            Task task = it->second;
            active.erase(it);
            finish(*task, resultOf(*task, code));
        }
        // Returns early when libcurl's own timers are due, when a socket is ready, or on wake().
        curl_multi_poll(multi, nullptr, 0, 1000, nullptr);
    }
}

HttpClient::HttpClient() : HttpClient(dispatch::mainQueue()) {}

HttpClient::HttpClient(dispatch::MainQueue& completions) : completions_(completions), core_(std::make_shared<Core>()) {
    // The thread gets a plain pointer: owning its Core could make it destroy the Core, and its own
    // std::thread, from inside. The destructor's join keeps the pointer valid.
    core_->thread = std::thread([core = core_.get()] { core->run(); });
}

// Blocks until the thread has finished every remaining task. Their completions are by then posted,
// but may run after the client is gone.
HttpClient::~HttpClient() {
    {
        std::lock_guard lock(core_->mutex);
        core_->stopping = true;
    }
    core_->wake();
    core_->thread.join();
}

HttpTask HttpClient::submit(HttpRequest request, std::function<void(HttpResult&&)> finish) {
    HttpTask task;
    task.state_ = std::make_shared<HttpTask::State>();
    task.state_->request = std::move(request);
    task.state_->finish = std::move(finish);
    task.state_->core = core_;
    {
        std::lock_guard lock(core_->mutex);
        // The State is complete before it is queued, since the transfer thread may pick it up at
        // once.
        core_->incoming.push_back(task.state_);
    }
    core_->wake();
    return task;
}

HttpTask HttpClient::get(HttpRequest request, std::function<void(HttpResult)> done) {
    dispatch::MainQueue& queue = completions_;
    // The callback captures the queue, not the client, so a completion needs no living HttpClient;
    // the queue has to outlive the client.
    return submit(std::move(request), [&queue, done = std::move(done)](HttpResult&& result) mutable {
        queue.post([done = std::move(done), result = std::move(result)]() mutable { done(std::move(result)); });
    });
}

HttpTask HttpClient::getJson(HttpRequest request, std::function<void(JsonResult)> done) {
    dispatch::MainQueue& queue = completions_;
    const size_t limit = request.maxBodyBytes;
    request.headers.push_back("Accept: application/json");
    return submit(std::move(request), [&queue, limit, done = std::move(done)](HttpResult&& result) mutable {
        JsonResult reply;
        // Parsed before the result is moved into the reply, which would empty this body. A failed
        // request is not parsed, so an error status leaves `json` empty even when its kept body is
        // JSON.
        if (result.ok()) reply.json = parseJson(result.body, limit);
        reply.http = std::move(result);
        queue.post([done = std::move(done), reply = std::move(reply)]() mutable { done(std::move(reply)); });
    });
}

}  // namespace net
