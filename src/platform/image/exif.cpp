/*
 * Builds an Exif block around one text and finds such a text again, in a block or in a whole JPEG.
 * The writer is little-endian throughout, while the reader takes either byte order through Reader.
 * Reader's u16 and u32 do no bounds check, so a size test or has() must come before them.
 * findDescription walks the JPEG's segments and hands APP1 payloads to readDescription until one
 * gives a text.
 */
#include "platform/image/exif.h"

#include <cstring>

namespace image::exif {

namespace {

constexpr uint8_t kHeader[6] = {'E', 'x', 'i', 'f', 0, 0};
constexpr uint16_t kDescriptionTag = 0x010E;
constexpr uint16_t kAscii = 2;
constexpr size_t kMaxPayload = 65533;  // a segment's 16-bit length counts its own two bytes

struct Reader {
    const uint8_t* p;
    size_t size;
    bool little;
    // Subtracts rather than adding offset + n, so a huge offset from the data cannot wrap round
    // and pass.
    bool has(size_t offset, size_t n) const { return offset <= size && n <= size - offset; }
    uint16_t u16(size_t o) const {
        return little ? uint16_t(p[o] | p[o + 1] << 8) : uint16_t(p[o] << 8 | p[o + 1]);
    }
    uint32_t u32(size_t o) const {
        return little ? uint32_t(p[o]) | uint32_t(p[o + 1]) << 8 | uint32_t(p[o + 2]) << 16 | uint32_t(p[o + 3]) << 24
                      : uint32_t(p[o]) << 24 | uint32_t(p[o + 1]) << 16 | uint32_t(p[o + 2]) << 8 | uint32_t(p[o + 3]);
    }
};

void put16(std::vector<uint8_t>& b, uint16_t v) {
    b.push_back(uint8_t(v & 0xFF));
    b.push_back(uint8_t(v >> 8));
}
void put32(std::vector<uint8_t>& b, uint32_t v) {
    for (int i = 0; i < 4; ++i) b.push_back(uint8_t(v >> (8 * i)));
}

}  // namespace

std::optional<std::vector<uint8_t>> descriptionBlock(const std::string& text) {
    const size_t count = text.size() + 1;  // with the closing NUL
    // Header 6, TIFF header 8, entry count 2, one entry 12 and next-directory offset 4 make 32
    // bytes, so the longest text is 65533 - 32 - 1 = 65500 bytes.
    constexpr size_t kFixed = sizeof(kHeader) + 8 + 2 + 12 + 4;
    if (kFixed + count > kMaxPayload) return std::nullopt;
    std::vector<uint8_t> b;
    b.reserve(kFixed + count);
    for (uint8_t c : kHeader) b.push_back(c);
    b.push_back('I');  // little-endian TIFF
    b.push_back('I');
    put16(b, 42);
    put32(b, 8);   // the first directory follows the header
    put16(b, 1);   // one entry
    put16(b, kDescriptionTag);
    put16(b, kAscii);
    put32(b, uint32_t(count));
    // A value of up to four bytes sits in the entry itself: "Hi" has count 3 and is stored as H,
    // i, 0, 0. "abcd" has count 5 with its NUL and needs an offset.
    if (count <= 4) {
        for (size_t i = 0; i < 4; ++i) b.push_back(i < text.size() ? uint8_t(text[i]) : 0);
        put32(b, 0);  // no next directory
    } else {
        // Offsets count from the TIFF header, not from the start of the block, so the text is at
        // 26 here.
        put32(b, 8 + 2 + 12 + 4);  // the text follows the directory
        put32(b, 0);
        for (char c : text) b.push_back(uint8_t(c));
        b.push_back(0);
    }
    return b;
}

std::optional<std::string> readDescription(const uint8_t* data, size_t size) {
    if (size < sizeof(kHeader) + 8 || std::memcmp(data, kHeader, sizeof(kHeader)) != 0) return std::nullopt;
    Reader r{data + sizeof(kHeader), size - sizeof(kHeader), true};
    if (r.p[0] == 'I' && r.p[1] == 'I') r.little = true;
    else if (r.p[0] == 'M' && r.p[1] == 'M') r.little = false;
    else return std::nullopt;
    if (r.u16(2) != 42) return std::nullopt;
    const size_t ifd = r.u32(4);
    if (!r.has(ifd, 2)) return std::nullopt;
    const size_t entries = r.u16(ifd);
    for (size_t i = 0; i < entries; ++i) {
        // With the directory at 8, entry 0 starts at 10 and its value field at 18.
        const size_t e = ifd + 2 + 12 * i;
        if (!r.has(e, 12)) return std::nullopt;
        if (r.u16(e) != kDescriptionTag) continue;
        if (r.u16(e + 2) != kAscii) return std::nullopt;
        const size_t count = r.u32(e + 4);
        const size_t at = count <= 4 ? e + 8 : r.u32(e + 8);
        if (!r.has(at, count)) return std::nullopt;
        const char* s = reinterpret_cast<const char*>(r.p + at);
        // Stops at the first NUL but never runs past count, so a text without a closing NUL is
        // still read within bounds.
        return std::string(s, strnlen(s, count));
    }
    return std::nullopt;
}

std::optional<std::string> findDescription(const std::vector<uint8_t>& jpeg) {
    const size_t n = jpeg.size();
    if (n < 4 || jpeg[0] != 0xFF || jpeg[1] != 0xD8) return std::nullopt;
    size_t pos = 2;
    while (pos + 1 < n) {
        if (jpeg[pos] != 0xFF) return std::nullopt;
        while (pos < n && jpeg[pos] == 0xFF) ++pos;  // fill bytes
        if (pos >= n) return std::nullopt;
        const uint8_t marker = jpeg[pos++];
        if (marker == 0xDA || marker == 0xD9) return std::nullopt;  // picture data or end: no more headers
        if (marker == 0x01 || (marker >= 0xD0 && marker <= 0xD7)) continue;  // no length
        if (pos + 2 > n) return std::nullopt;
        // The length includes its own two bytes, hence the minimum of 2 and the payload of len - 2
        // bytes.
        const size_t len = size_t(jpeg[pos]) << 8 | jpeg[pos + 1];
        if (len < 2 || pos + len > n) return std::nullopt;
        if (marker == 0xE1) {
            // An APP1 segment without a description, such as one holding other metadata, does not
            // end the search.
            if (auto d = readDescription(jpeg.data() + pos + 2, len - 2)) return d;
        }
        pos += len;
    }
    return std::nullopt;
}

}  // namespace image::exif
