/*
 * Builds and checks the session's datagrams. sealDatagram() writes the header with a placeholder
 * tag, computes the real tag and patches it in. On the receiving side readDatagram() splits the
 * header and checks its form, datagramTagValid() recomputes the tag, and ReplayWindow::accept()
 * records the sequence number. accept() changes the window, so it has to come after the tag check:
 * an unproven number would otherwise move it.
 */
#include "platform/net/datagrams.h"

namespace net {
namespace {

// Takes exactly 16 digits and refuses uppercase, so each value has a single accepted spelling.
std::optional<uint64_t> hex64(std::string_view s) {
    if (s.size() != 16) return std::nullopt;
    uint64_t v = 0;
    for (char c : s) {
        int d;
        if (c >= '0' && c <= '9') d = c - '0';
        else if (c >= 'a' && c <= 'f') d = c - 'a' + 10;
        else return std::nullopt;
        v = (v << 4) | static_cast<uint64_t>(d);
    }
    return v;
}

void appendHex64(std::string& out, uint64_t v) {
    static const char* digits = "0123456789abcdef";
    for (int shift = 60; shift >= 0; shift -= 4) out.push_back(digits[(v >> shift) & 0xF]);
}

uint64_t rotl(uint64_t x, int b) { return (x << b) | (x >> (64 - b)); }

void sipRound(uint64_t& v0, uint64_t& v1, uint64_t& v2, uint64_t& v3) {
    v0 += v1;
    v1 = rotl(v1, 13);
    v1 ^= v0;
    v0 = rotl(v0, 32);
    v2 += v3;
    v3 = rotl(v3, 16);
    v3 ^= v2;
    v0 += v3;
    v3 = rotl(v3, 21);
    v3 ^= v0;
    v2 += v1;
    v1 = rotl(v1, 17);
    v1 ^= v2;
    v2 = rotl(v2, 32);
}

uint64_t littleEndian(const unsigned char* p, size_t n) {
    uint64_t v = 0;
    for (size_t i = 0; i < n; ++i) v |= uint64_t{p[i]} << (8 * i);
    return v;
}

// The tag covers the header before it and the text after it.
uint64_t tagOf(std::string_view datagram, const DatagramKey& key) {
    std::string covered;
    // Needs the whole 80-byte header: on a shorter view the substr() below throws.
    // datagramTagValid() checks the length first, and sealDatagram() relies on a token of 32
    // characters.
    covered.reserve(datagram.size() - 16);
    covered.append(datagram.substr(0, 64));
    covered.append(datagram.substr(kDatagramHeaderBytes));
    return sipHash24(key, covered);
}

}  // namespace

std::optional<DatagramKey> datagramKey(std::string_view hex) {
    if (hex.size() != 32) return std::nullopt;
    const auto k0 = hex64(hex.substr(0, 16));
    const auto k1 = hex64(hex.substr(16));
    if (!k0 || !k1) return std::nullopt;
    return DatagramKey{*k0, *k1};
}

uint64_t sipHash24(const DatagramKey& key, std::string_view data) {
    uint64_t v0 = 0x736f6d6570736575ULL ^ key.k0, v1 = 0x646f72616e646f6dULL ^ key.k1;
    uint64_t v2 = 0x6c7967656e657261ULL ^ key.k0, v3 = 0x7465646279746573ULL ^ key.k1;
    const auto* p = reinterpret_cast<const unsigned char*>(data.data());
    const size_t n = data.size();
    size_t i = 0;
    for (; i + 8 <= n; i += 8) {
        const uint64_t m = littleEndian(p + i, 8);
        v3 ^= m;
        sipRound(v0, v1, v2, v3);
        sipRound(v0, v1, v2, v3);
        v0 ^= m;
    }
    // The final block holds the 0 to 7 leftover bytes, with the length modulo 256 in its top byte.
    // For 10 bytes the loop takes 8, the last 2 fill the low 16 bits and the top byte is 10.
    const uint64_t last = (uint64_t{n & 0xFF} << 56) | littleEndian(p + i, n - i);
    v3 ^= last;
    sipRound(v0, v1, v2, v3);
    sipRound(v0, v1, v2, v3);
    v0 ^= last;
    v2 ^= 0xFF;
    for (int r = 0; r < 4; ++r) sipRound(v0, v1, v2, v3);
    return v0 ^ v1 ^ v2 ^ v3;
}

std::string sealDatagram(std::string_view token, const DatagramKey& key, uint64_t sequence, int64_t sentAtNs,
                         std::string_view text) {
    std::string d;
    d.reserve(kDatagramHeaderBytes + text.size());
    d.append(token);
    appendHex64(d, sequence);
    appendHex64(d, static_cast<uint64_t>(sentAtNs));
    // Holds the tag's place so that the text already sits at its final offset when tagOf() cuts
    // the tag out.
    d.append(16, '0');
    d.append(text);
    std::string tag;
    appendHex64(tag, tagOf(d, key));
    d.replace(64, 16, tag);
    return d;
}

std::optional<OpenedDatagram> readDatagram(std::string_view d) {
    if (d.size() < kDatagramHeaderBytes) return std::nullopt;
    const auto sequence = hex64(d.substr(32, 16));
    const auto sentAt = hex64(d.substr(48, 16));
    if (!sequence || !sentAt || *sequence == 0 || !hex64(d.substr(64, 16))) return std::nullopt;
    // `token` and `text` are views into `d`, so the caller's buffer has to outlive the result.
    return OpenedDatagram{d.substr(0, 32), *sequence, static_cast<int64_t>(*sentAt), d.substr(kDatagramHeaderBytes)};
}

bool datagramTagValid(std::string_view d, const DatagramKey& key) {
    if (d.size() < kDatagramHeaderBytes) return false;
    const auto tag = hex64(d.substr(64, 16));
    return tag && *tag == tagOf(d, key);
}

// With highest_ at 10, taking 13 shifts seen_ by 3, so bit 3 now stands for 10. A late 11 then has
// age 2: its bit is clear and it is taken once, while a second 11 is refused.
bool ReplayWindow::accept(uint64_t sequence) {
    if (sequence == 0) return false;
    if (sequence > highest_) {
        if (sequence - highest_ > kMaxSequenceJump) return false;
        const uint64_t shift = sequence - highest_;
        // Shifting a 64-bit value by 64 or more is undefined, and by then every remembered number
        // has left the window.
        seen_ = shift >= 64 ? 0 : seen_ << shift;
        seen_ |= 1;
        highest_ = sequence;
        return true;
    }
    const uint64_t age = highest_ - sequence;
    if (age >= 64 || (seen_ >> age) & 1) return false;
    seen_ |= uint64_t{1} << age;
    return true;
}

}  // namespace net
