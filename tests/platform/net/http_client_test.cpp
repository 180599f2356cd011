/*
 * Runs the HTTP client against small servers on the loopback address and checks what each
 * request's completion receives: the body, the parsed JSON or the kind of error. Transfers run on
 * their own in real time, while completions are posted to a manual main queue and run only when
 * the test thread runs it. A test therefore starts a request with an Outcome's callback, pumps the
 * queue until the call count rises, and only then reads the result. The limits on time, size and
 * address schemes, cancelling and the log are checked the same way.
 */
#include <chrono>
#include <cstdlib>
#include <functional>
#include <gtest/gtest.h>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "platform/core/log.h"
#include "platform/dispatch/manual_main_queue.h"
#include "platform/net/http_client.h"
#include "platform/net/url.h"
#include "support/test_http_server.h"

namespace net {
namespace {

using nettest::Received;
using nettest::Reply;
using nettest::TestHttpServer;
using Clock = std::chrono::steady_clock;

double secondsSince(Clock::time_point start) {
    return std::chrono::duration<double>(Clock::now() - start).count();
}

// Upper bound of a wait; waits end as soon as what they wait for has happened, so the bound only
// matters when a test fails, and it is wide enough for a heavily loaded machine.
constexpr double kWaitLimit = 60.0;
// A bound that tells a prompt end from a request's 30 s timeout on a heavily loaded machine.
constexpr double kPrompt = 10.0;

// Runs the manual main queue until `done` holds; the transfers themselves run on real sockets,
// so this waits in real time, bounded.
bool pumpUntil(dispatch::ManualMainQueue& queue, const std::function<bool()>& done, double limit = kWaitLimit) {
    // The condition is tested before the clock, so one that already holds succeeds whatever the
    // limit. Completions run inside runDue, on the calling thread, which is why the condition can
    // read an Outcome without a lock.
    const auto start = Clock::now();
    while (!done()) {
        if (secondsSince(start) > limit) return false;
        queue.runDue();
        std::this_thread::sleep_for(std::chrono::milliseconds(2));
    }
    return true;
}

// Waits in real time, without running the main queue.
bool waitUntil(const std::function<bool()>& done, double limit = kWaitLimit) {
    // For conditions about the queue itself: pumping would run the posted completion and so remove
    // what the test wants to see waiting.
    const auto start = Clock::now();
    while (!done()) {
        if (secondsSince(start) > limit) return false;
        std::this_thread::sleep_for(std::chrono::milliseconds(2));
    }
    return true;
}

// Collects what a completion receives and how often it ran.
template <typename R>
struct Outcome {
    // The callback keeps a pointer to this object, so an Outcome has to stay in place until its
    // completion has run.
    std::optional<R> result;
    // Counted rather than flagged, because a second completion would only overwrite the result and
    // go unnoticed.
    int calls = 0;
    std::thread::id thread;
    auto callback() {
        return [this](R r) {
            result = std::move(r);
            ++calls;
            thread = std::this_thread::get_id();
        };
    }
};

class HttpClientTest : public testing::Test {
protected:
    // Runs once, before the first test of the suite makes a client. The variables are removed for
    // the whole test process.
    static void SetUpTestSuite() {
        // Requests to the test's own server must not be sent to a proxy of the developer's shell.
        for (const char* name : {"http_proxy", "https_proxy", "HTTP_PROXY", "HTTPS_PROXY", "all_proxy", "ALL_PROXY"})
            unsetenv(name);
    }

    // A fixture member outlives the locals of the test body, so a client that is destroyed at the
    // end of a test can still reach its queue.
    dispatch::ManualMainQueue queue;
};

TEST_F(HttpClientTest, JsonReplyIsParsedAndDeliveredOnTheMainQueue) {
    TestHttpServer server([](const Received&) {
        return Reply{.body = R"({"data":{"translations":[{"translatedText":"Hallo"},{"translatedText":"Welt"}]}})"};
    });
    HttpClient client(queue);
    Outcome<JsonResult> out;
    // The query holds characters that would change the URL if sent as they are: & would start
    // another parameter and # would cut off the rest. The server has to see them escaped, with ä
    // as its two UTF-8 bytes, %C3%A4.
    const std::string url = buildUrl(server.base(), "/language/translate/v2",
                                     {{"key", "K"}, {"target", "de"}, {"q", "Q&A = 1+1 #2 ä"}});
    client.getJson({.url = url}, out.callback());

    // The reply is posted, not run, until the main queue runs.
    ASSERT_TRUE(waitUntil([&] { return queue.pending() > 0; }));
    EXPECT_EQ(out.calls, 0);
    ASSERT_TRUE(pumpUntil(queue, [&] { return out.calls > 0; }));
    EXPECT_EQ(out.thread, std::this_thread::get_id());

    ASSERT_EQ(server.received().size(), 1u);
    const Received got = server.received()[0];
    EXPECT_EQ(got.target, "/language/translate/v2?key=K&target=de&q=Q%26A%20%3D%201%2B1%20%232%20%C3%A4");
    EXPECT_NE(got.headers.find("Accept: application/json"), std::string::npos);

    ASSERT_TRUE(out.result->ok());
    EXPECT_EQ(out.result->http.status, 200);
    // These helpers return pointers into the parsed document, which out.result owns, so they stay
    // valid as long as the result is not replaced.
    const Json* translations = arrayField(*objectField(*out.result->json, "data"), "translations");
    ASSERT_NE(translations, nullptr);
    EXPECT_EQ(stringField(*lastElement(*translations), "translatedText"), "Welt");
}

TEST_F(HttpClientTest, StatusAndBodyOutcomes) {
    struct Case {
        std::string path;
        Reply reply;
        HttpError error;
        long status;
        bool json;  // whether the body parses as JSON
    };
    // A body that does not parse is no transfer error: the error stays none and only the JSON is
    // absent. The reverse holds for /missing, where {} would parse but the 404 leaves the JSON
    // out. In /bad-utf8, C3 announces a second byte, and 28 is a plain parenthesis.
    const std::vector<Case> cases = {
        {"/ok", {.body = R"({"results":[{"version":"12.3"}]})"}, HttpError::none, 200, true},
        {"/empty", {.status = 204}, HttpError::none, 204, false},
        {"/unlimited", {.body = R"([1,2])", .declareLength = false}, HttpError::none, 200, true},
        {"/server-error", {.status = 500, .body = "oops"}, HttpError::httpStatus, 500, false},
        {"/missing", {.status = 404, .body = "{}"}, HttpError::httpStatus, 404, false},
        {"/not-json", {.body = "<html>hello</html>"}, HttpError::none, 200, false},
        {"/cut-short", {.body = R"({"data":{"translations":[)"}, HttpError::none, 200, false},
        {"/trailing", {.body = R"({"a":1} x)"}, HttpError::none, 200, false},
        {"/bad-utf8", {.body = "{\"a\":\"\xC3\x28\"}"}, HttpError::none, 200, false},
    };
    TestHttpServer server([&](const Received& got) {
        for (const auto& c : cases)
            if (got.target == c.path) return c.reply;
        return Reply{.status = 404};
    });
    HttpClient client(queue);
    for (const auto& c : cases) {
        SCOPED_TRACE(c.path);
        Outcome<JsonResult> out;
        client.getJson({.url = server.base() + c.path}, out.callback());
        ASSERT_TRUE(pumpUntil(queue, [&] { return out.calls > 0; }));
        EXPECT_EQ(out.result->http.error, c.error);
        EXPECT_EQ(out.result->http.status, c.status);
        EXPECT_EQ(out.result->json.has_value(), c.json);
        // The body of an error status is kept, so a caller can still read what the server said.
        if (c.error == HttpError::httpStatus) {
            EXPECT_EQ(out.result->http.body, c.reply.body);
        }
    }
}

TEST_F(HttpClientTest, ServerThatNeverAnswersEndsInATimeout) {
    TestHttpServer server([](const Received&) { return Reply{.hang = true}; });
    HttpClient client(queue);
    Outcome<HttpResult> out;
    const auto start = Clock::now();
    client.get({.url = server.base() + "/slow", .timeout = 0.3}, out.callback());
    ASSERT_TRUE(pumpUntil(queue, [&] { return out.calls > 0; }));
    const double took = secondsSince(start);
    EXPECT_EQ(out.result->error, HttpError::timeout);
    // Slightly under the 0.3 s asked for, to allow for rounding between timers. The upper bound
    // shows that the request's own timeout ended it.
    EXPECT_GE(took, 0.29);
    EXPECT_LT(took, kPrompt);
}

TEST_F(HttpClientTest, HugeBodyIsStoppedAtTheLimit) {
    constexpr size_t fiftyMegabytes = 50u << 20;
    // A declared length can be refused from the header alone. Without one, the client has to count
    // bytes as they arrive, so both ways are tried.
    for (const bool declared : {true, false}) {
        SCOPED_TRACE(declared ? "length declared" : "length not declared");
        TestHttpServer server([&](const Received&) {
            return Reply{.declareLength = declared, .streamBytes = fiftyMegabytes};
        });
        HttpClient client(queue);
        Outcome<JsonResult> out;
        const auto start = Clock::now();
        client.getJson({.url = server.base() + "/big", .maxBodyBytes = 1u << 20}, out.callback());
        ASSERT_TRUE(pumpUntil(queue, [&] { return out.calls > 0; }));
        EXPECT_EQ(out.result->http.error, HttpError::tooLarge);
        EXPECT_TRUE(out.result->http.body.empty());
        EXPECT_FALSE(out.result->json);
        EXPECT_LT(secondsSince(start), kPrompt);
        // The limit plus what the socket buffers took (a few megabytes), not the whole body.
        EXPECT_LT(server.bodyBytesSent(), fiftyMegabytes / 2);
    }
}

TEST_F(HttpClientTest, BodyExactlyAtTheLimitIsAccepted) {
    // With no length declared, the limit is held against the bytes received. The 1000th byte must
    // still pass; only a byte more would be too many.
    TestHttpServer server([](const Received&) { return Reply{.declareLength = false, .streamBytes = 1000}; });
    HttpClient client(queue);
    Outcome<HttpResult> out;
    client.get({.url = server.base() + "/", .maxBodyBytes = 1000}, out.callback());
    ASSERT_TRUE(pumpUntil(queue, [&] { return out.calls > 0; }));
    EXPECT_TRUE(out.result->ok());
    EXPECT_EQ(out.result->body.size(), 1000u);
}

TEST_F(HttpClientTest, CancelStopsAWaitingRequestAndCompletesOnce) {
    TestHttpServer server([](const Received&) { return Reply{.hang = true}; });
    HttpClient client(queue);
    Outcome<HttpResult> out;
    HttpTask task = client.get({.url = server.base() + "/slow", .timeout = 30}, out.callback());
    // Waits until the server has the request, so that the cancel meets a transfer in progress and
    // not one that has yet to start.
    ASSERT_TRUE(pumpUntil(queue, [&] { return !server.received().empty(); }));
    const auto cancelled = Clock::now();
    task.cancel();
    ASSERT_TRUE(pumpUntil(queue, [&] { return out.calls > 0; }));
    // Ended by the cancel, not by the timeout.
    EXPECT_EQ(out.result->error, HttpError::cancelled);
    EXPECT_LT(secondsSince(cancelled), kPrompt);
    task.cancel();  // again, after the end: nothing more happens
    // Gives a second completion, had one been posted, the chance to run before the calls are
    // counted.
    queue.runDue();
    EXPECT_EQ(out.calls, 1);
}

TEST_F(HttpClientTest, ClientGoingAwayCancelsWhatIsRunning) {
    TestHttpServer server([](const Received&) { return Reply{.hang = true}; });
    // Declared outside the client's block because the completion runs after the client is gone and
    // writes here.
    Outcome<HttpResult> out;
    HttpTask task;
    {
        HttpClient client(queue);
        task = client.get({.url = server.base() + "/slow", .timeout = 30}, out.callback());
        ASSERT_TRUE(pumpUntil(queue, [&] { return !server.received().empty(); }));
    }
    task.cancel();  // the client is gone: harmless
    // Run once, without waiting: the client's destructor must have posted the cancelled result
    // before it returned.
    queue.runDue();
    ASSERT_EQ(out.calls, 1);
    EXPECT_EQ(out.result->error, HttpError::cancelled);
}

TEST_F(HttpClientTest, UnreachableOrRefusedAddressesAreNetworkErrors) {
    const std::string closed = "127.0.0.1:" + std::to_string(TestHttpServer::closedPort());
    HttpClient client(queue);
    // The file address needs no server, so it is the one that could return content if its scheme
    // were let through; the empty body is checked for that reason.
    const std::vector<std::string> urls = {"http://" + closed + "/", "file:///etc/hostname", "ftp://" + closed + "/",
                                           "gopher://" + closed + "/", "not an address"};
    for (const std::string& url : urls) {
        SCOPED_TRACE(url);
        Outcome<HttpResult> out;
        client.get({.url = url, .connectTimeout = 1, .timeout = 1}, out.callback());
        ASSERT_TRUE(pumpUntil(queue, [&] { return out.calls > 0; }));
        EXPECT_EQ(out.result->error, HttpError::network);
        EXPECT_TRUE(out.result->body.empty());
    }
}

TEST_F(HttpClientTest, LogShowsHostAndPathButNeverTheQuery) {
    TestHttpServer server([](const Received&) { return Reply{.body = "{}"}; });
    HttpClient client(queue);
    // Starts capturing before the request is made, so that lines logged at its start are searched
    // too.
    qlog::Capture log;
    Outcome<HttpResult> out;
    client.get({.url = buildUrl(server.base(), "/language/translate/v2", {{"key", "SECRET-KEY-123"}, {"q", "x"}})},
               out.callback());
    ASSERT_TRUE(pumpUntil(queue, [&] { return out.calls > 0; }));
    EXPECT_TRUE(log.contains("127.0.0.1/language/translate/v2")) << log.text();
    EXPECT_FALSE(log.contains("SECRET")) << log.text();
    EXPECT_FALSE(log.contains("q=x")) << log.text();
}

TEST_F(HttpClientTest, RequestsRunSideBySide) {
    // A request that hangs does not hold up another one made after it.
    TestHttpServer slow([](const Received&) { return Reply{.hang = true}; });
    TestHttpServer fast([](const Received&) { return Reply{.body = "[]"}; });
    HttpClient client(queue);
    Outcome<HttpResult> hanging, quick;
    client.get({.url = slow.base() + "/", .timeout = 30}, hanging.callback());
    client.get({.url = fast.base() + "/", .timeout = 30}, quick.callback());
    ASSERT_TRUE(pumpUntil(queue, [&] { return quick.calls > 0; }));
    EXPECT_TRUE(quick.result->ok());
    // Run one after the other, the first request would have had to reach its 30 s timeout before
    // the second began, and its count would be 1 by now.
    EXPECT_EQ(hanging.calls, 0);
}

}  // namespace
}  // namespace net
