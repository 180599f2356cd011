/*
 * Builds the data behind the help menu and guide list without touching any widget. guideRows turns
 * the site settings and the parsed list of other applications into rows, and the remaining
 * functions decide whether a row shows, how tall it is and which store address it opens. A row's
 * position matters, because guideRowHeight recognises the site row by its index.
 */
#include "help/guide_menu.h"

#include "kit/product_site.h"
#include "platform/net/json.h"
#include "platform/net/url.h"

namespace help {
namespace {

constexpr size_t kOtherAppRows = 5;
constexpr size_t kOtherAppsLimit = 64 * 1024;

std::string hostOf(std::string_view site) {
    std::string_view rest = site;
    if (const size_t scheme = rest.find("://"); scheme != std::string_view::npos) rest.remove_prefix(scheme + 3);
    rest = rest.substr(0, rest.find_first_of("/?#"));
    return std::string(rest);
}

}  // namespace

std::vector<GuideRow> guideRows(const SiteSettings& site, const std::vector<OtherApp>& others) {
    const std::string video = kit::videoPageUrl(site.productSite).value_or("");
    const std::string mail =
        site.contactAddress.empty() ? std::string() : "mailto:" + net::percentEncode(site.contactAddress, "@+") + "?subject=Quorvex";
    // A row whose setting is missing stays in the list with an empty link instead of being
    // dropped. Dropping it would shift the site row away from kSiteRow and give the later rows
    // other indices.
    std::vector<GuideRow> rows = {
        {"Quorvex Guides", "guides", LinkType::guide},
        {"Questions & Answers", "QA", LinkType::bundle},
        {"Quorvex Video", video, LinkType::shared},
        {"Contact the developer", mail, LinkType::shared},
        {"Review Quorvex", site.storeId.empty() ? std::string() : "quorvex/id" + site.storeId, LinkType::appstore},
        {hostOf(site.productSite), kit::homePageUrl(site.productSite).value_or(""), LinkType::shared},
    };
    for (size_t i = 0; i < others.size() && i < kOtherAppRows; ++i)
        rows.push_back({others[i].title, others[i].storePath, LinkType::appstore});
    return rows;
}

int guideRowHeight(int row, long long runno) {
    // The site row is still hidden at a count of 4 and appears at 5.
    if (runno <= 4 && row == kSiteRow) return 0;
    return kGuideRowHeight;
}

bool rowLeadsSomewhere(const GuideRow& row, bool storeConfigured) {
    switch (row.linktype) {
    case LinkType::shared: return !row.link.empty();
    // Needs both parts, because the link is only a path that storePageUrl appends to the store's
    // base address.
    case LinkType::appstore: return storeConfigured && !row.link.empty();
    // Guide and bundle rows open scenes inside the program and need no configured address.
    default: return true;
    }
}

std::optional<std::string> versionText(std::string_view shortVersion) {
    if (shortVersion.empty()) return std::nullopt;
    return "v. " + std::string(shortVersion);
}

std::optional<std::string> storePageUrl(std::string_view storeBase, std::string_view storePath) {
    if (storeBase.empty() || storePath.empty()) return std::nullopt;
    return net::buildUrl(storeBase, "/app/" + std::string(storePath), {{"mt", "8"}});
}

std::vector<OtherApp> parseOtherApps(std::string_view json) {
    std::vector<OtherApp> apps;
    const auto doc = net::parseJson(json, kOtherAppsLimit);
    if (!doc || !doc->is_array()) return apps;
    for (const net::Json& entry : *doc) {
        auto title = net::stringField(entry, "title");
        auto path = net::stringField(entry, "path");
        // Incomplete entries are dropped here because guideRows takes the first five as they come;
        // an entry with an empty title would use up a place.
        if (!title || !path || title->empty() || path->empty()) continue;
        apps.push_back({std::move(*title), std::move(*path)});
    }
    return apps;
}

// The list is built once and lives until the program ends, so callers may keep the reference.
const std::vector<GuidePage>& guideListPages() {
    static const std::vector<GuidePage> pages = {
        {"guide_overview", "bundle"}, {"guide_speedM", "bundle"}, {"guide_speedV", "bundle"},
        {"guide_speedR", "bundle"},   {"distanceInfo", "bundle"},
    };
    return pages;
}

}  // namespace help
