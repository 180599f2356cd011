#pragma once
// Building request addresses: every query value percent-encoded, so that no character of a
// value (an "&", "=", "+" or "#" in a text) can end it or start another part.
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace net {

using QueryItem = std::pair<std::string, std::string>;

// Every byte outside the unreserved set (letters, digits, "-", ".", "_", "~") and outside
// `alsoKeep` as "%XX" with upper-case hex digits; text is taken as UTF-8 bytes.
std::string percentEncode(std::string_view text, std::string_view alsoKeep = {});

// base ("https://host", a trailing "/" is dropped) + path ("/a/b"; characters that may not stand in
// a path are encoded, "/" stays) + "?" + the items in their order as key=value, keys and values
// fully encoded. No "?" when there are no items.
std::string buildUrl(std::string_view base, std::string_view path, const std::vector<QueryItem>& items = {});

// "host/path" of an address, for log lines: never the query or fragment (a query may hold a key),
// never user or password. "(bad address)" when it does not parse.
std::string hostAndPath(const std::string& url);

}  // namespace net
