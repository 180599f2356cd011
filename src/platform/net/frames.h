#pragma once
// Length-prefixed frames on a byte stream: a 4-byte big-endian length, then the body. Whatever
// arrives from a peer is outside input, so the reader refuses a frame longer than its limit
// before reading it.
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace net {

// True when `text` is well-formed UTF-8 (no overlong forms, surrogates or values past U+10FFFF).
bool isValidUtf8(std::string_view text);

// The frame that carries `body`.
std::string frame(std::string_view body);

class FrameReader {
public:
    explicit FrameReader(size_t maxBody) : maxBody_(maxBody) {}

    // Adds received bytes.
    void feed(const char* data, size_t size);
    // The next whole frame's body, or none while incomplete. Once a frame over the limit has been
    // announced, overLimit() is true and nothing more is returned.
    std::optional<std::string> next();
    bool overLimit() const { return overLimit_; }
    uint32_t announcedSize() const { return announced_; }

private:
    size_t maxBody_;
    std::string buffer_;
    size_t start_ = 0;  // where the next frame begins in buffer_ (read frames are cut off in bulk)
    bool overLimit_ = false;
    uint32_t announced_ = 0;
};

}  // namespace net
