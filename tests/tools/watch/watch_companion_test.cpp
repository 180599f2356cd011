// What the watch companion shows for the meter's messages and sends for its commands.
#include <gtest/gtest.h>

#include "watch_companion.h"

namespace watch {
namespace {

TEST(WatchCompanion, ShowsStartAndFiniteSpeedsAndEverythingElseAsItCame) {
    const std::pair<const char*, const char*> cases[] = {
        {R"({"start":true})", "start 1"},
        {R"({"start":false})", "start 0"},
        {R"({"speedVal":42.5})", "speed 42.5"},
        {R"({"speedVal":12.300000190734863})", "speed 12.3"},  // a float sent as a double
        {R"({"speedVal":-3})", "speed -3"},
        {R"({"speedVal":"42"})", R"(message {"speedVal":"42"})"},
        {R"({"start":1})", R"(message {"start":1})"},
        {R"({"start":true,"speedVal":1})", R"(message {"speedVal":1,"start":true})"},
        {R"({})", "message {}"},
    };
    for (const auto& [json, shown] : cases) {
        SCOPED_TRACE(json);
        const auto message = net::parseJson(json);
        ASSERT_TRUE(message);
        EXPECT_EQ(displayLine(*message), shown);
    }
}

TEST(WatchCompanion, CommandsAndWhatTheySend) {
    // The meter takes at most 4 KiB in one message and drops a companion that sends more.
    const std::string fits = R"(send {"x":")" + std::string(net::kMaxWatchMessageBytes - 8, 'a') + R"("})";
    const std::string tooLong = R"(send {"x":")" + std::string(net::kMaxWatchMessageBytes - 7, 'a') + R"("})";
    EXPECT_TRUE(commandMessage(fits));
    EXPECT_FALSE(commandMessage(tooLong));
    EXPECT_FALSE(commandMessage(R"(send {"x":")" + std::string(4 << 20, 'a') + R"("})"));
    const std::pair<const char*, const char*> cases[] = {
        {"start", R"({"command":"start"})"},
        {"stop", R"({"command":"start"})"},  // the meter's one toggle
        {R"(send {"command":"start","extra":1})", R"({"command":"start","extra":1})"},
        {"send [1,2]", nullptr},
        {"send {broken", nullptr},
        {"Start", nullptr},
        {"", nullptr},
    };
    for (const auto& [line, sent] : cases) {
        SCOPED_TRACE(line);
        const auto message = commandMessage(line);
        if (sent == nullptr) {
            EXPECT_FALSE(message);
        } else {
            ASSERT_TRUE(message);
            EXPECT_EQ(message->dump(), sent);
        }
    }
}

}  // namespace
}  // namespace watch
