/*
 * Recovers table rows straight from the bytes of an SQLite database, without SQLite and without
 * descending the table's tree, so a broken inner page does not hide the leaves below it.
 * scanTableRows tries page sizes; for each, scanWith hands the pages to scanLeaf, which passes
 * each cell through payload and then record. A cell that fails a check is dropped alone and the
 * scan goes on. Nothing is kept between calls.
 */
#include "platform/store/page_scan.h"

#include <cstring>
#include <set>

namespace store {
namespace {

// Does no bounds check: callers make sure four bytes exist from `at`. The casts stop bytes of 0x80
// and up from sign-extending over the others.
uint32_t be32(std::string_view b, size_t at) {
    return uint32_t(uint8_t(b[at])) << 24 | uint32_t(uint8_t(b[at + 1])) << 16 | uint32_t(uint8_t(b[at + 2])) << 8 |
           uint32_t(uint8_t(b[at + 3]));
}
uint32_t be16(std::string_view b, size_t at) { return uint32_t(uint8_t(b[at])) << 8 | uint32_t(uint8_t(b[at + 1])); }

// An SQLite varint at `at`, moving `at` past it; none when it runs past `end`.
std::optional<uint64_t> varint(std::string_view b, size_t& at, size_t end) {
    uint64_t v = 0;
    for (int i = 0; i < 9; ++i) {
        if (at >= end) return std::nullopt;
        const uint8_t c = uint8_t(b[at++]);
        // The ninth byte gives all eight of its bits, making 8 * 7 + 8 = 64. Shorter ones end at
        // the first byte without the high bit: 0x81 0x00 is 1 << 7 | 0 = 128.
        if (i == 8) return v << 8 | c;
        v = v << 7 | (c & 0x7f);
        if (!(c & 0x80)) return v;
    }
    return v;
}

struct Layout {
    std::string_view file;
    size_t pageSize = 0;
    size_t usable = 0;
    size_t pages() const { return file.size() / pageSize; }
    // Pages count from 1, so 0 must be ruled out before the call. The reserved tail of the page is
    // cut off.
    std::string_view page(size_t number) const { return file.substr((number - 1) * pageSize, usable); }
};

// The payload of a cell that holds `size` bytes, `local` of them at `at` in its page, the rest on
// overflow pages; none when the chain leaves the file or loops.
std::optional<std::string> payload(const Layout& l, std::string_view page, size_t at, uint64_t size) {
    const size_t u = l.usable;
    const size_t maxLocal = u - 35;
    size_t local = size;
    if (size > maxLocal) {
        // With 4096 usable bytes maxLocal is 4061 and m is 489. A payload of 5000 gives k = 489 +
        // 4511 % 4092 = 908, kept in the page, and the other 4092 bytes fill one overflow page
        // exactly. Were k above 4061, only m bytes would stay.
        const size_t m = ((u - 12) * 32 / 255) - 23;
        const size_t k = m + size_t((size - m) % (u - 4));
        local = k <= maxLocal ? k : m;
    }
    if (at + local + (local < size ? 4 : 0) > page.size()) return std::nullopt;
    std::string out(page.substr(at, local));
    if (local == size) return out;
    uint32_t next = be32(page, at + local);
    std::set<uint32_t> seen;
    while (out.size() < size) {
        if (next < 1 || next > l.pages() || !seen.insert(next).second) return std::nullopt;
        const std::string_view over = l.page(next);
        const size_t take = std::min<size_t>(size - out.size(), u - 4);
        out.append(over.substr(4, take));
        next = be32(over, 0);
    }
    return out;
}

// The columns of a record; none when it is not one.
std::optional<std::vector<ScannedColumn>> record(std::string_view r) {
    size_t at = 0;
    const auto headerSize = varint(r, at, r.size());
    // The header size counts its own varint, so it cannot be less than what was just read.
    if (!headerSize || *headerSize > r.size() || *headerSize < at) return std::nullopt;
    std::vector<uint64_t> types;
    while (at < *headerSize) {
        const auto t = varint(r, at, size_t(*headerSize));
        if (!t || *t == 10 || *t == 11) return std::nullopt;
        types.push_back(*t);
    }
    std::vector<ScannedColumn> out;
    size_t body = size_t(*headerSize);
    for (uint64_t t : types) {
        static const size_t intSizes[] = {0, 1, 2, 3, 4, 6, 8, 8, 0, 0};
        // From 12 up the type carries the length: 22 is a blob and 23 a text, both of 5 bytes.
        const size_t n = t >= 12 ? size_t((t - 12) / 2) : intSizes[t];
        if (body + n > r.size()) return std::nullopt;
        ScannedColumn c;
        if (t == 0) {
        } else if (t <= 6 || t == 8 || t == 9) {
            c.kind = ScannedColumn::Kind::integer;
            if (t == 9) c.integer = 1;
            for (size_t i = 0; i < n; ++i) c.integer = c.integer << 8 | uint8_t(r[body + i]);
            // Sign extension for the short widths: a single 0xff reads as 255 - 256 = -1. Eight
            // bytes already fill the integer.
            if (n > 0 && n < 8 && (uint8_t(r[body]) & 0x80)) c.integer -= int64_t(1) << (8 * n);
        } else if (t == 7) {
            c.kind = ScannedColumn::Kind::real;
            uint64_t bits = 0;
            for (size_t i = 0; i < 8; ++i) bits = bits << 8 | uint8_t(r[body + i]);
            std::memcpy(&c.real, &bits, sizeof bits);
        } else {
            c.kind = t % 2 ? ScannedColumn::Kind::text : ScannedColumn::Kind::blob;
            c.bytes.assign(r.substr(body, n));
        }
        body += n;
        out.push_back(std::move(c));
    }
    // The columns must use up the record exactly, which turns away most stray bytes that happen to
    // parse.
    if (body != r.size()) return std::nullopt;
    return out;
}

// The pages the header lists as free; none when the list does not read.
std::set<size_t> freePages(const Layout& l) {
    std::set<size_t> free;
    if (l.file.size() < 100) return free;
    uint32_t trunk = be32(l.file, 32);
    // A trunk page already in the set ends the walk, so a looping list terminates. Pages gathered
    // before a bad count stay in the result.
    while (trunk >= 1 && trunk <= l.pages() && free.insert(trunk).second) {
        const std::string_view page = l.page(trunk);
        const uint32_t count = be32(page, 4);
        if (count > (l.usable - 8) / 4) break;
        for (uint32_t i = 0; i < count; ++i) free.insert(be32(page, 8 + 4 * i));
        trunk = be32(page, 0);
    }
    return free;
}

void scanLeaf(const Layout& l, size_t number, size_t columns, std::map<int64_t, std::vector<ScannedColumn>>& rows) {
    const std::string_view page = l.page(number);
    // Page 1 starts with the 100-byte database header, yet its cell pointers still count from the
    // start of the page.
    const size_t header = number == 1 ? 100 : 0;
    if (page.size() < header + 8 || uint8_t(page[header]) != 0x0d) return;
    const size_t cells = be16(page, header + 3);
    const size_t pointers = header + 8;
    if (pointers + 2 * cells > page.size()) return;
    for (size_t i = 0; i < cells; ++i) {
        size_t at = be16(page, pointers + 2 * i);
        if (at < pointers + 2 * cells || at >= page.size()) continue;
        const auto size = varint(page, at, page.size());
        const auto rowid = varint(page, at, page.size());
        if (!size || !rowid || *size > l.file.size()) continue;
        const auto bytes = payload(l, page, at, *size);
        if (!bytes) continue;
        auto columnsRead = record(*bytes);
        // Cells do not name their table; the column count is the only filter here. The log's
        // `entry` has three columns, `meta` two.
        if (!columnsRead || columnsRead->size() != columns) continue;
        // The first cell found for a row id wins. Ids may be negative: adopting three entries into
        // an empty log numbers them from -2.
        rows.emplace(int64_t(*rowid), std::move(*columnsRead));
    }
}

std::map<int64_t, std::vector<ScannedColumn>> scanWith(std::string_view file, size_t pageSize, size_t reserved,
                                                       size_t columns, bool headerRead) {
    std::map<int64_t, std::vector<ScannedColumn>> rows;
    // Keeps more than half the page usable, at least 257 bytes, so the subtractions in payload
    // cannot wrap.
    if (reserved >= pageSize / 2 || file.size() < pageSize) return rows;
    const Layout l{file, pageSize, pageSize - reserved};
    const std::set<size_t> free = headerRead ? freePages(l) : std::set<size_t>{};
    for (size_t n = 1; n <= l.pages(); ++n)
        if (!free.count(n)) scanLeaf(l, n, columns, rows);
    return rows;
}

}  // namespace

std::map<int64_t, std::vector<ScannedColumn>> scanTableRows(std::string_view file, size_t columns) {
    // The header's page size first; when the header is damaged, the size that reads the most rows.
    size_t stated = 0, reserved = 0;
    if (file.size() >= 100 && file.substr(0, 16) == std::string_view("SQLite format 3\0", 16)) {
        // 65536 does not fit the two-byte field, so it is stored as 1.
        stated = be16(file, 16) == 1 ? 65536 : be16(file, 16);
        reserved = uint8_t(file[20]);
    }
    std::map<int64_t, std::vector<ScannedColumn>> best;
    if (stated >= 512 && stated <= 65536 && (stated & (stated - 1)) == 0) best = scanWith(file, stated, reserved, columns, true);
    for (size_t size = 512; size <= 65536; size *= 2) {
        if (size == stated) continue;
        auto rows = scanWith(file, size, 0, columns, false);
        // Only strictly more rows displace the best so far, so a tie keeps the stated size, or
        // else the smaller one.
        if (rows.size() > best.size()) best = std::move(rows);
    }
    return best;
}

}  // namespace store
