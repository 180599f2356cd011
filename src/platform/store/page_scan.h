#pragma once
// Reading the rows of an SQLite file straight from its pages, for a file SQLite itself stops reading
// at the first bad page: every table leaf page that still parses gives its rows, whatever became of
// the pages above it, the file's header included (the page size is then found by trying).
#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace store {

// One column of a row as stored: none (NULL), a number, or bytes (a text or a blob).
struct ScannedColumn {
    enum class Kind { null, integer, real, text, blob } kind = Kind::null;
    int64_t integer = 0;
    double real = 0;
    std::string bytes;
};

// The rows of `columns` columns found on table leaf pages of `file` (the bytes of an SQLite database),
// by row id; a row id found on two pages (a page copied over another) is kept once. Pages the file's
// own header lists as free are passed over.
std::map<int64_t, std::vector<ScannedColumn>> scanTableRows(std::string_view file, size_t columns);

}  // namespace store
