/*
 * Tests the translator against a local HTTP server, from the request it sends to the callback it
 * makes. Completions land on a CompletionQueue and run only when the test runs that queue, so a
 * test can start a newer request or destroy the translator while a reply is waiting. The fixture's
 * callbacks record translations in shown and count failures. The queue's posted count is
 * cumulative, so later waits must include earlier completions.
 */
#include <cstdlib>
#include <gtest/gtest.h>
#include <memory>

#include "kit/help_translator.h"
#include "platform/core/log.h"
#include "kit/completion_queue.h"
#include "support/test_http_server.h"

namespace kit {
namespace {

using nettest::Received;
using nettest::Reply;
using nettest::TestHttpServer;

class HelpTranslatorTest : public testing::Test {
protected:
    // Keeps an inherited proxy setting from coming between the client and the local server.
    static void SetUpTestSuite() {
        for (const char* name : {"http_proxy", "https_proxy", "HTTP_PROXY", "HTTPS_PROXY", "all_proxy", "ALL_PROXY"})
            unsetenv(name);
    }

    // The callbacks write to this fixture's members; an empty key stands for a service that is not
    // set up.
    std::unique_ptr<HelpTranslator> translator(const std::string& base, const std::string& key = "secret-key-39") {
        return std::make_unique<HelpTranslator>(http, TranslationService{base, key},
                                                [this](const std::string& head, const std::string& text) {
                                                    shown.push_back(head + " | " + text);
                                                },
                                                [this] { ++failures; });
    }

    kittest::CompletionQueue queue;
    // Has to follow the queue: it is built with a reference to it and must be destroyed first.
    net::HttpClient http{queue};
    std::vector<std::string> shown;
    int failures = 0;
};

TEST_F(HelpTranslatorTest, SendsTheWholeMarkedUpTextAndShowsTheTranslation) {
    TestHttpServer server([](const Received&) {
        return Reply{.body = R"({"data":{"translations":[{"translatedText":"Stelle #zuerst# die Entfernung ein+"}]}})"};
    });
    qlog::Capture log;
    auto t = translator(server.base());
    t->translate("Distance", "Set the #distance# first_ & then go", "de");
    ASSERT_TRUE(queue.runUntilPosted(1));
    EXPECT_EQ(shown, std::vector<std::string>{"Distance | Stelle #zuerst# die Entfernung ein+"});
    ASSERT_EQ(server.received().size(), 1u);
    // The mark # is sent as %23 and the ampersand in the text as %26; a bare ampersand would end
    // the q parameter early and cut the sentence short.
    EXPECT_EQ(server.received()[0].target,
              "/language/translate/v2?key=secret-key-39&source=en&format=text&target=de"
              "&q=Set%20the%20%23distance%23%20first_%20%26%20then%20go");
    EXPECT_FALSE(log.contains("secret-key-39")) << "the key never reaches the log";
}

TEST_F(HelpTranslatorTest, FailuresShowNothing) {
    // The 403 reply carries a well-formed translation, so the status alone has to reject it. The
    // last case exceeds the reply limit by 4096 bytes.
    struct Case {
        const char* name;
        Reply reply;
    } cases[] = {
        {"empty translations", Reply{.body = R"({"data":{"translations":[]}})"}},
        {"error status", Reply{.status = 403, .body = R"({"data":{"translations":[{"translatedText":"x"}]}})"}},
        {"not JSON", Reply{.body = "<html>oops</html>", .contentType = "text/html"}},
        {"wrong type", Reply{.body = R"({"data":{"translations":[{"translatedText":["x"]}]}})"}},
        {"far too long", Reply{.streamBytes = kTranslationReplyLimit + 4096}},
    };
    for (const auto& k : cases) {
        SCOPED_TRACE(k.name);
        shown.clear();
        TestHttpServer server([&](const Received&) { return k.reply; });
        auto t = translator(server.base());
        const int before = queue.posted();  // read before the request can post its completion
        t->translate("Head", "text", "de");
        // Read after translate() but before the queue runs, so the check below also proves that
        // the failure is reported from the queue and not from inside the call.
        const int failedBefore = failures;
        ASSERT_TRUE(queue.runUntilPosted(before + 1));
        EXPECT_EQ(server.received().size(), 1u);
        EXPECT_TRUE(shown.empty());
        EXPECT_EQ(failures, failedBefore + 1) << "the screen hears of the failure";
    }
}

TEST_F(HelpTranslatorTest, NoKeyNoRequest) {
    TestHttpServer server([](const Received&) { return Reply{.body = "{}"}; });
    auto t = translator(server.base(), "");
    t->translate("Head", "text", "de");
    // A count of 0 is met at once, so this just runs whatever is pending, which should be nothing.
    queue.runUntilPosted(0);
    EXPECT_EQ(queue.posted(), 0) << "nothing was started";
    EXPECT_TRUE(server.received().empty());
    EXPECT_TRUE(shown.empty());
    // A missing key still counts as one failure, reported without any completion being posted.
    EXPECT_EQ(failures, 1);
}

TEST_F(HelpTranslatorTest, OnlyTheNewestRequestAnswers) {
    TestHttpServer server([](const Received& r) {
        // The reply depends on the text asked for, so the result does not hinge on which request
        // reaches the server first.
        const bool second = r.target.find("q=second") != std::string::npos;
        return Reply{.body = second ? R"({"data":{"translations":[{"translatedText":"zweite"}]}})"
                                    : R"({"data":{"translations":[{"translatedText":"erste"}]}})"};
    });
    auto t = translator(server.base());
    t->translate("Head", "first", "de");
    t->translate("Head", "second", "de");
    // The request that was given up posts a completion as well, so two are awaited although one
    // translation is shown.
    ASSERT_TRUE(queue.runUntilPosted(2));
    EXPECT_EQ(shown, std::vector<std::string>{"Head | zweite"});
    EXPECT_EQ(failures, 0) << "a request given up for a newer one is no failure";
}

TEST_F(HelpTranslatorTest, ReplyForAScreenThatIsGoneIsDropped) {
    TestHttpServer server([](const Received&) {
        return Reply{.body = R"({"data":{"translations":[{"translatedText":"Hallo"}]}})"};
    });
    auto t = translator(server.base());
    t->translate("Head", "Hello", "de");
    t.reset();  // before the reply's completion could run
    // The completion is still posted after the translator is gone; running it must reach neither
    // callback.
    ASSERT_TRUE(queue.runUntilPosted(1));
    EXPECT_TRUE(shown.empty());

    // Gone after the reply arrived but before the main queue ran it.
    auto u = translator(server.base());
    u->translate("Head", "Hello", "de");
    // Two in all: one from the first half of this test and one for this request. Waiting without
    // running leaves the reply queued while the translator is destroyed.
    ASSERT_TRUE(queue.waitPosted(2));
    u.reset();
    ASSERT_TRUE(queue.runUntilPosted(2));
    EXPECT_TRUE(shown.empty());
}

}  // namespace
}  // namespace kit
