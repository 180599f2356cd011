/*
 * Builds the addresses of web pages from a site base and, for the translate page, an HTML fragment
 * carried in the query. translatePageUrl has translateFragment escape both texts before
 * net::buildUrl assembles the address. An empty base ends each address function with nullopt
 * before anything is built.
 */
#include "kit/product_site.h"

#include "platform/net/url.h"

namespace kit {
namespace {

// Each character is replaced once and the output is not scanned again, so the ampersand of an
// inserted entity stays. "R&D" becomes "RandD", with no spaces added.
void appendEscaped(std::string& out, std::string_view text) {
    for (char ch : text) {
        switch (ch) {
        case '&': out += "and"; break;
        case '<': out += "&lt;"; break;
        case '>': out += "&gt;"; break;
        case '"': out += "&quot;"; break;
        case '\'': out += "&#39;"; break;
        case '\n': out += "<br>"; break;
        default: out += ch;
        }
    }
}

}  // namespace

std::string translateFragment(std::string_view title, std::string_view message) {
    std::string out = "<h3>";
    appendEscaped(out, title);
    out += "</h3>";
    appendEscaped(out, message);
    return out;
}

std::optional<std::string> translatePageUrl(std::string_view siteBase, std::string_view title, std::string_view message) {
    if (siteBase.empty()) return std::nullopt;
    return net::buildUrl(siteBase, "/guide/translate.php", {{"info", translateFragment(title, message)}});
}

std::optional<std::string> translatedGuideUrl(std::string_view siteBase, std::string_view guidePage) {
    if (siteBase.empty()) return std::nullopt;
    return net::buildUrl(siteBase, "/guide/quorvex/info.php", {{"fil", std::string(guidePage)}});
}

std::optional<std::string> videoPageUrl(std::string_view siteBase) {
    if (siteBase.empty()) return std::nullopt;
    return net::buildUrl(siteBase, "/guide/quorvex/videoframe.html");
}

std::optional<std::string> homePageUrl(std::string_view siteBase) {
    if (siteBase.empty()) return std::nullopt;
    return std::string(siteBase);
}

}  // namespace kit
