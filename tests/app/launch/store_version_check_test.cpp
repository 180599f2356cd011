/*
 * Runs the version check against a local HTTP server and looks at what it leaves behind: a count
 * of prompts and the lastCheck record. start() sends the request, its completion is posted to a
 * queue, and the test decides when that queue runs, so it can act between arrival and delivery.
 */
#include <cstdlib>
#include <gtest/gtest.h>
#include <memory>

#include "app/launch/store_version_check.h"
#include "app/launch/store_lookup.h"
#include "kit/completion_queue.h"
#include "support/test_http_server.h"
#include "support/test_env.h"

namespace app {
namespace {

using nettest::Received;
using nettest::Reply;
using nettest::TestHttpServer;

constexpr double kStartedAt = 1.8e9;

class StoreVersionCheckTest : public testing::Test {
protected:
    // A proxy named in the environment could catch requests meant for the local server.
    static void SetUpTestSuite() {
        for (const char* name : {"http_proxy", "https_proxy", "HTTP_PROXY", "HTTPS_PROXY", "all_proxy", "ALL_PROXY"})
            unsetenv(name);
    }

    // The clock is fixed, so the stored time can be compared exactly. The prompt callback points
    // at the fixture, so a check must not outlive it.
    std::unique_ptr<StoreVersionCheck> check(const std::string& base, const std::string& id = "1234567") {
        return std::make_unique<StoreVersionCheck>(http, defaults, base, id, "12.2", [] { return kStartedAt; },
                                                   [this] { ++prompts; });
    }
    std::optional<double> lastCheck() const {
        auto v = defaults.object("lastCheck");
        if (!v || !v->is<store::Date>()) return std::nullopt;
        return v->get<store::Date>()->secondsSince1970;
    }

    // Declared before the client built from it, so it is destroyed after the client.
    kittest::CompletionQueue queue;
    net::HttpClient http{queue};
    store::UserDefaults defaults{testenv::freshDir("storecheck") / "defaults.json"};
    int prompts = 0;
};

// A reply of whatever kind stamps lastCheck. The 500 carries version 99, so its status must be
// what holds back the prompt.
TEST_F(StoreVersionCheckTest, PromptsOnlyForALaterVersionAndRecordsEveryReply) {
    struct Case {
        const char* name;
        Reply reply;
        int prompts;
        bool checked;
    } cases[] = {
        {"later version", Reply{.body = R"({"resultCount":1,"results":[{"version":"12.3"}]})"}, 1, true},
        {"later by whole numbers", Reply{.body = R"({"results":[{"version":"12.10"}]})"}, 1, true},
        {"same version", Reply{.body = R"({"results":[{"version":"12.2"}]})"}, 0, true},
        {"older version", Reply{.body = R"({"results":[{"version":"11.9"}]})"}, 0, true},
        {"no results", Reply{.body = R"({"resultCount":0,"results":[]})"}, 0, true},
        {"version not a text", Reply{.body = R"({"results":[{"version":13}]})"}, 0, true},
        {"not JSON", Reply{.body = "<html/>", .contentType = "text/html"}, 0, true},
        {"server error", Reply{.status = 500, .body = R"({"results":[{"version":"99"}]})"}, 0, true},
        {"reply too long", Reply{.streamBytes = kStoreReplyLimit + 4096}, 0, true},
    };
    for (const auto& k : cases) {
        SCOPED_TRACE(k.name);
        // The fixture serves all the cases, so the traces of the previous one are cleared; an old
        // date would hide a check that stored nothing.
        prompts = 0;
        defaults.remove("lastCheck");
        TestHttpServer server([&](const Received&) { return k.reply; });
        auto c = check(server.base());
        // posted() keeps counting across cases, so each waits for one more than it found.
        const int before = queue.posted();
        c->start();
        ASSERT_TRUE(queue.runUntilPosted(before + 1));
        EXPECT_EQ(prompts, k.prompts);
        EXPECT_EQ(lastCheck().has_value(), k.checked);
        if (k.checked) {
            EXPECT_EQ(*lastCheck(), kStartedAt);
        }
        ASSERT_EQ(server.received().size(), 1u);
        EXPECT_EQ(server.received()[0].target, "/lookup?id=1234567");
    }
}

// The refused connection still posts a completion, but unlike the 500 above it is no reply.
TEST_F(StoreVersionCheckTest, NoReplyLeavesLastCheckAlone) {
    auto c = check("http://127.0.0.1:" + std::to_string(TestHttpServer::closedPort()));
    c->start();
    ASSERT_TRUE(queue.runUntilPosted(1));
    EXPECT_FALSE(lastCheck().has_value());
    EXPECT_EQ(prompts, 0);
}

TEST_F(StoreVersionCheckTest, NothingConfiguredNothingSent) {
    TestHttpServer server([](const Received&) { return Reply{.body = R"({"results":[{"version":"99"}]})"}; });
    check(server.base(), "")->start();
    check("", "1234567")->start();
    queue.runUntilPosted(0);
    EXPECT_EQ(queue.posted(), 0);
    EXPECT_TRUE(server.received().empty());
}

TEST_F(StoreVersionCheckTest, ReplyForAScreenThatIsGoneIsDropped) {
    TestHttpServer server([](const Received&) { return Reply{.body = R"({"results":[{"version":"99"}]})"}; });
    auto c = check(server.base());
    c->start();
    // Waits for the completion without running it, so the check is destroyed between arrival and
    // delivery.
    ASSERT_TRUE(queue.waitPosted(1));
    c.reset();
    ASSERT_TRUE(queue.runUntilPosted(1));
    EXPECT_EQ(prompts, 0);
}

}  // namespace
}  // namespace app
