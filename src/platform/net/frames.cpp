/*
 * Checks text for UTF-8 and turns a byte stream into length-prefixed frames and back. FrameReader
 * collects bytes in feed(), and the caller then calls next() until it returns none, since one feed
 * may complete several frames. An announced length over the limit ends the reader for good.
 */
#include "platform/net/frames.h"

namespace net {

bool isValidUtf8(std::string_view text) {
    const auto* s = reinterpret_cast<const unsigned char*>(text.data());
    const size_t n = text.size();
    size_t i = 0;
    while (i < n) {
        const unsigned char c = s[i];
        if (c < 0x80) {
            ++i;
            continue;
        }
        size_t extra = 0;
        uint32_t cp = 0;
        // C0 and C1 could only begin overlong forms, so two-byte sequences start at C2. As an
        // example of the decoding, E2 82 AC gives 0x2, then 0x82, then 0x20AC.
        if (c >= 0xC2 && c <= 0xDF) {
            extra = 1;
            cp = c & 0x1F;
        } else if (c >= 0xE0 && c <= 0xEF) {
            extra = 2;
            cp = c & 0x0F;
        } else if (c >= 0xF0 && c <= 0xF4) {
            extra = 3;
            cp = c & 0x07;
        } else {
            return false;
        }
        // i + extra is the index of the sequence's last byte, so a sequence cut off at the end is
        // refused before it is read.
        if (i + extra >= n) return false;
        for (size_t k = 1; k <= extra; ++k) {
            if ((s[i + k] & 0xC0) != 0x80) return false;
            cp = (cp << 6) | (s[i + k] & 0x3F);
        }
        if ((extra == 2 && cp < 0x800) || (extra == 3 && cp < 0x10000) || cp > 0x10FFFF ||
            (cp >= 0xD800 && cp <= 0xDFFF))
            return false;
        i += extra + 1;
    }
    return true;
}

std::string frame(std::string_view body) {
    const auto size = static_cast<uint32_t>(body.size());
    std::string out;
    out.reserve(4 + body.size());
    out.push_back(static_cast<char>(size >> 24));
    out.push_back(static_cast<char>(size >> 16));
    out.push_back(static_cast<char>(size >> 8));
    out.push_back(static_cast<char>(size));
    out.append(body);
    return out;
}

void FrameReader::feed(const char* data, size_t size) {
    if (overLimit_) return;
    // Frames already returned are dropped here once per feed, not in next(), which spares moving
    // the remaining bytes after every frame.
    buffer_.erase(0, start_);
    start_ = 0;
    buffer_.append(data, size);
}

std::optional<std::string> FrameReader::next() {
    if (overLimit_ || buffer_.size() - start_ < 4) return std::nullopt;
    const auto* b = reinterpret_cast<const unsigned char*>(buffer_.data() + start_);
    // The bytes are read as unsigned: a plain char of 0x80 or more could be sign-extended and
    // spoil the length.
    const uint32_t size = (uint32_t{b[0]} << 24) | (uint32_t{b[1]} << 16) | (uint32_t{b[2]} << 8) | b[3];
    if (size > maxBody_) {
        overLimit_ = true;
        announced_ = size;
        buffer_.clear();
        start_ = 0;
        return std::nullopt;
    }
    if (buffer_.size() - start_ < 4 + size) return std::nullopt;
    std::string body = buffer_.substr(start_ + 4, size);
    start_ += 4 + size;
    return body;
}

}  // namespace net
