// The datagram format: the keyed tag, reading the header, and the window that refuses replays.
#include <gtest/gtest.h>

#include "platform/net/datagrams.h"

namespace net {
namespace {

TEST(DatagramTag, IsSipHash24) {
    // The reference vector: key 00..0f, message 00..0e.
    const DatagramKey key{0x0706050403020100ULL, 0x0f0e0d0c0b0a0908ULL};
    // The message starts with a zero byte, which would end a string made from a plain literal, so
    // it is built byte by byte: 15 bytes, one full 8-byte word and a rest of 7.
    std::string message;
    for (char c = 0; c < 15; ++c) message.push_back(c);
    EXPECT_EQ(sipHash24(key, message), 0xa129ca6149be45e5ULL);
    EXPECT_EQ(sipHash24(key, ""), 0x726fdb47dd0e0e31ULL);
}

TEST(DatagramFormat, SealedDatagramsReadBackAndAnyChangeBreaksTheTag) {
    const auto key = datagramKey("00112233445566778899aabbccddeeff");
    ASSERT_TRUE(key);
    const std::string token(32, 'a');
    const std::string d = sealDatagram(token, *key, 7, 123456789, "sync;1.000");
    const auto opened = readDatagram(d);
    ASSERT_TRUE(opened);
    EXPECT_EQ(opened->token, token);
    EXPECT_EQ(opened->sequence, 7u);
    EXPECT_EQ(opened->sentAtNs, 123456789);
    EXPECT_EQ(opened->text, "sync;1.000");
    EXPECT_TRUE(datagramTagValid(d, *key));
    EXPECT_FALSE(datagramTagValid(d, *datagramKey("00112233445566778899aabbccddeefe")));
    // Each byte in turn becomes '2' if it was '1' and '1' otherwise, so the copy differs in
    // exactly that byte. Either refusal will do: the header no longer reads, or it reads and the
    // tag fails.
    for (size_t i = 0; i < d.size(); ++i) {
        std::string changed = d;
        changed[i] = changed[i] == '1' ? '2' : '1';
        EXPECT_FALSE(readDatagram(changed) && datagramTagValid(changed, *key)) << "byte " << i;
    }
    const std::pair<const char*, std::string> bad[] = {
        {"too short", d.substr(0, kDatagramHeaderBytes - 1)},
        {"sequence 0", sealDatagram(token, *key, 0, 1, "x")},
        {"not hex", std::string(d).replace(40, 1, "g")},
    };
    for (const auto& [what, bytes] : bad) EXPECT_FALSE(readDatagram(bytes)) << what;
    EXPECT_FALSE(datagramKey("0011")) << "too short a key";
    EXPECT_FALSE(datagramKey("00112233445566778899AABBCCDDEEFF")) << "capital digits";
}

TEST(ReplayWindow, TakesEachNumberOnceAndNothingTooOld) {
    ReplayWindow w;
    // The steps share one window, so their order matters. After 100, number 37 is 63 behind and
    // still fits. Once 1000 is taken, 999 is new and 1 behind, but 100 is 900 behind.
    const std::pair<uint64_t, bool> steps[] = {
        {0, false},  {1, true},  {1, false}, {3, true},  {2, true},  {2, false}, {3, false},
        {100, true}, {37, true}, {36, false},  // 100 - 36 = 64: out of the window
        {37, false}, {99, true}, {1000, true}, {999, true}, {100, false},
    };
    for (const auto& [sequence, taken] : steps) EXPECT_EQ(w.accept(sequence), taken) << sequence;
}

TEST(ReplayWindow, ANumberFarAheadIsRefusedNotTaken) {
    ReplayWindow w;
    constexpr uint64_t jump = ReplayWindow::kMaxSequenceJump;
    // The jump counts from the highest number taken, 0 at first. A refused number must leave the
    // window where it was, or the lower 5 after it could be too old. 6 + jump is exactly the
    // largest step allowed from 6.
    const std::pair<uint64_t, bool> steps[] = {
        {~uint64_t{0}, false}, {jump + 1, false}, {5, true},  {5 + jump + 1, false},
        {6, true},             {6 + jump, true},  {7, false},  // 7 is now older than the last 64
    };
    for (const auto& [sequence, taken] : steps) EXPECT_EQ(w.accept(sequence), taken) << sequence;
}

}  // namespace
}  // namespace net
