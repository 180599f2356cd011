/*
 * Encodes text for addresses, joins the parts into a request address, and cuts an address down to
 * host and path. buildUrl runs the path and each key and value through percentEncode, the path
 * with a wider set of kept characters; hostAndPath stands apart and leaves the parsing to libcurl.
 */
#include "platform/net/url.h"

#include <curl/curl.h>

namespace net {
namespace {

bool isUnreserved(unsigned char c) {
    return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '-' || c == '.' ||
           c == '_' || c == '~';
}

// Characters a path segment may hold as they are, besides the unreserved ones, plus the separator.
constexpr std::string_view kPathKeep = "/!$&'()*+,;=:@";

}  // namespace

std::string percentEncode(std::string_view text, std::string_view alsoKeep) {
    static constexpr char hex[] = "0123456789ABCDEF";
    std::string out;
    out.reserve(text.size());
    for (const char ch : text) {
        // Unsigned, so a byte of 0x80 or more still gives table indexes from 0 to 15: 0xC3 becomes
        // "%C3".
        const auto c = static_cast<unsigned char>(ch);
        // A "%" is encoded even if alsoKeep lists it, so text that was encoded before is encoded
        // again: "%20" becomes "%2520".
        if (isUnreserved(c) || (c != '%' && alsoKeep.find(ch) != std::string_view::npos)) {
            out += ch;
        } else {
            out += '%';
            out += hex[c >> 4];
            out += hex[c & 0xF];
        }
    }
    return out;
}

std::string buildUrl(std::string_view base, std::string_view path, const std::vector<QueryItem>& items) {
    while (!base.empty() && base.back() == '/') base.remove_suffix(1);
    std::string url(base);
    if (!path.empty() && path.front() != '/') url += '/';
    url += percentEncode(path, kPathKeep);
    char separator = '?';
    for (const auto& [key, value] : items) {
        url += separator;
        url += percentEncode(key);
        url += '=';
        url += percentEncode(value);
        separator = '&';
    }
    return url;
}

std::string hostAndPath(const std::string& url) {
    CURLU* parsed = curl_url();
    std::string out = "(bad address)";
    if (parsed != nullptr && curl_url_set(parsed, CURLUPART_URL, url.c_str(), 0) == CURLUE_OK) {
        char* host = nullptr;
        char* path = nullptr;
        if (curl_url_get(parsed, CURLUPART_HOST, &host, 0) == CURLUE_OK &&
            curl_url_get(parsed, CURLUPART_PATH, &path, 0) == CURLUE_OK)
            out = std::string(host) + path;
        // The strings belong to the caller of curl_url_get; curl_free accepts the null of a part
        // that was not fetched.
        curl_free(host);
        curl_free(path);
    }
    curl_url_cleanup(parsed);
    return out;
}

}  // namespace net
