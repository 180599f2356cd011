/*
 * Builds the store's addresses for the product and judges the version it replies with. The three
 * address functions share one guard, so none gives an address without both a store base and a
 * product identifier. On the way back, storeVersion takes the version text out of the JSON, and
 * isNewerVersion compares it with the running one through parseVersion. A malformed reply or
 * version ends as none or false, which amounts to no update.
 */
#include "app/launch/store_lookup.h"

#include <algorithm>

#include "platform/net/json.h"
#include "platform/net/url.h"

namespace app {
namespace {

bool configured(std::string_view storeBase, std::string_view productId) {
    return !storeBase.empty() && !productId.empty();
}

}  // namespace

std::optional<std::string> storeLookupUrl(std::string_view storeBase, std::string_view productId) {
    if (!configured(storeBase, productId)) return std::nullopt;
    return net::buildUrl(storeBase, "/lookup", {{"id", std::string(productId)}});
}

std::optional<std::string> productPageUrl(std::string_view storeBase, std::string_view productId) {
    if (!configured(storeBase, productId)) return std::nullopt;
    return net::buildUrl(storeBase, "/app/lumidor/id" + std::string(productId), {{"mt", "8"}});
}

std::optional<std::string> reviewPageUrl(std::string_view storeBase, std::string_view productId) {
    if (!configured(storeBase, productId)) return std::nullopt;
    return net::buildUrl(storeBase, "/WebObjects/MZStore.woa/wa/viewContentsUserReviews",
                         {{"id", std::string(productId)},
                          {"pageNumber", "0"},
                          {"sortOrdering", "2"},
                          {"type", "Purple Software"},
                          {"mt", "8"}});
}

std::optional<std::string> storeVersion(std::string_view reply) {
    const auto json = net::parseJson(reply, kStoreReplyLimit);
    if (!json) return std::nullopt;
    const net::Json* results = net::arrayField(*json, "results");
    if (!results) return std::nullopt;
    const net::Json* first = net::element(*results, 0);
    if (!first) return std::nullopt;
    return net::stringField(*first, "version");
}

std::optional<std::vector<uint32_t>> parseVersion(std::string_view version) {
    std::vector<uint32_t> parts;
    size_t pos = 0;
    while (true) {
        // Without a further dot find gives npos, which min turns into the end of the text. In
        // "12.10" the parts end at 2 and 5.
        const size_t dot = std::min(version.find('.', pos), version.size());
        const std::string_view part = version.substr(pos, dot - pos);
        // Nine digits reach at most 999999999, which fits uint32_t; ten could overflow it. A
        // trailing dot, as in "12.", leaves an empty last part and is refused here.
        if (part.empty() || part.size() > 9) return std::nullopt;
        uint32_t value = 0;
        for (char ch : part) {
            if (ch < '0' || ch > '9') return std::nullopt;
            value = value * 10 + static_cast<uint32_t>(ch - '0');
        }
        parts.push_back(value);
        if (dot == version.size()) return parts;
        pos = dot + 1;
    }
}

bool isNewerVersion(std::string_view candidate, std::string_view current) {
    const auto a = parseVersion(candidate);
    const auto b = parseVersion(current);
    if (!a || !b) return false;
    for (size_t i = 0; i < std::max(a->size(), b->size()); ++i) {
        const uint32_t x = i < a->size() ? (*a)[i] : 0;
        const uint32_t y = i < b->size() ? (*b)[i] : 0;
        // The first differing part decides: 12.2.1 against 12.2 compares 1 with the filled-in 0
        // and is newer, while 13.0 beats 12.9 at the first part.
        if (x != y) return x > y;
    }
    return false;
}

}  // namespace app
