#pragma once
// The session's datagrams on the wire, and what the receiver keeps to refuse replays:
//
//   [session token, 32 hex][sequence, 16 hex][sent at, 16 hex][tag, 16 hex][text]
//
// The token names the session; each direction has its own 128-bit key, given by the receiver in
// the handshake, and the tag (SipHash-2-4 under that key, over everything but the tag) proves the
// datagram comes from the peer, so a captured datagram lets nobody write another. The sequence
// number counts up from 1 per direction; "sent at" is the sender's monotonic clock in nanoseconds
// when the datagram went out.
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace net {

inline constexpr size_t kDatagramHeaderBytes = 32 + 16 + 16 + 16;

struct DatagramKey {
    uint64_t k0 = 0, k1 = 0;
};

// The key written as 32 lowercase hex digits; none for anything else.
std::optional<DatagramKey> datagramKey(std::string_view hex);

// SipHash-2-4 of `data` under `key`.
uint64_t sipHash24(const DatagramKey& key, std::string_view data);

std::string sealDatagram(std::string_view token, const DatagramKey& key, uint64_t sequence, int64_t sentAtNs,
                         std::string_view text);

struct OpenedDatagram {
    std::string_view token;
    uint64_t sequence = 0;
    int64_t sentAtNs = 0;
    std::string_view text;
};

// The datagram's fields when its header is well-formed; the tag is not checked yet.
std::optional<OpenedDatagram> readDatagram(std::string_view datagram);
// True when the tag of a datagram that readDatagram() took is right under `key`.
bool datagramTagValid(std::string_view datagram, const DatagramKey& key);

// The sequence numbers seen lately: each is taken once; one older than the last 64 is refused,
// and so is one more than kMaxSequenceJump past the highest taken. Anyone who read the key in the
// pairing can sign a datagram: taking a number far ahead would make every later one of the real
// peer look old, and end the direction for the session.
class ReplayWindow {
public:
    // Far more datagrams than a real peer's losses can skip while its session stays up.
    static constexpr uint64_t kMaxSequenceJump = uint64_t{1} << 16;

    bool accept(uint64_t sequence);

private:
    uint64_t highest_ = 0;
    uint64_t seen_ = 0;  // bit i: highest_ - i was taken
};

}  // namespace net
