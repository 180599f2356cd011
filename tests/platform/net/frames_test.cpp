// Frames and UTF-8 checks: what decides whether bytes from a peer are taken.
#include <gtest/gtest.h>

#include "platform/net/frames.h"

namespace net {
namespace {

TEST(Utf8, WellFormedTextOnly) {
    const struct {
        std::string text;
        bool valid;
    } cases[] = {
        {"", true},
        {"speed#42 km/h#Quorvex 17 Dec 2026", true},
        {"caf\xc3\xa9 \xe2\x82\xac \xf0\x9f\x9a\x97", true},
        {"\x80", false},                  // a continuation byte alone
        {"\xc3", false},                  // cut short at the end
        {"\xe2\x82", false},             // cut short
        {"\xc0\xaf", false},             // overlong "/"
        {"\xe0\x80\xaf", false},        // overlong, three bytes
        {"\xed\xa0\x80", false},        // a surrogate
        {"\xf4\x90\x80\x80", false},   // past U+10FFFF
        {"\xff", false},
        {"ok\xc3(", false},              // a lead byte followed by ASCII
        {std::string("nul\0inside", 10), true},
    };
    for (const auto& c : cases) EXPECT_EQ(isValidUtf8(c.text), c.valid) << testing::PrintToString(c.text);
}

TEST(FrameReader, SplitsAStreamIntoFramesWhateverTheChunks) {
    const std::string stream = frame("reset") + frame("") + frame("shoot#1") + frame(std::string(300, 'x'));
    for (size_t chunk : {size_t{1}, size_t{3}, size_t{7}, stream.size()}) {
        SCOPED_TRACE(chunk);
        FrameReader reader(4096);
        std::vector<std::string> got;
        for (size_t i = 0; i < stream.size(); i += chunk) {
            reader.feed(stream.data() + i, std::min(chunk, stream.size() - i));
            while (auto body = reader.next()) got.push_back(*body);
        }
        EXPECT_EQ(got, (std::vector<std::string>{"reset", "", "shoot#1", std::string(300, 'x')}));
        EXPECT_FALSE(reader.overLimit());
    }
}

TEST(FrameReader, AFrameOverTheLimitIsRefusedFromItsHeader) {
    FrameReader reader(16);
    const std::string header = frame(std::string(17, 'x')).substr(0, 4);  // the body never needs to arrive
    reader.feed(header.data(), header.size());
    EXPECT_FALSE(reader.next());
    EXPECT_TRUE(reader.overLimit());
    EXPECT_EQ(reader.announcedSize(), 17u);
    const std::string more = frame("ok");
    reader.feed(more.data(), more.size());
    EXPECT_FALSE(reader.next()) << "nothing more is read from a stream that broke the limit";
}

}  // namespace
}  // namespace net
