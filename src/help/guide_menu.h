#pragma once
// What the help menu and the guide list hold: their rows, the row heights and the addresses a row
// opens. The product site, contact address, store and product identifier are platform settings.
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace help {

// What a touch on a row does.
enum class LinkType { guide, bundle, shared, appstore };

struct GuideRow {
    std::string rub;   // the row's title
    std::string link;  // its target
    LinkType linktype = LinkType::bundle;
    bool operator==(const GuideRow&) const = default;
};

// One of the maker's other applications: its title and its store path ("name/id123").
struct OtherApp {
    std::string title;
    std::string storePath;
    bool operator==(const OtherApp&) const = default;
};

struct SiteSettings {
    std::string productSite;     // "https://host"; empty = not configured
    std::string contactAddress;  // mail address; empty = not configured
    std::string storeId;         // the product's store identifier
};

// The menu's eleven rows, in order; the other applications fill rows 6 to 10 (missing ones are left
// out, extra ones ignored).
std::vector<GuideRow> guideRows(const SiteSettings& site, const std::vector<OtherApp>& others);

inline constexpr int kGuideRowHeight = 54;
inline constexpr int kSiteRow = 5;
// 0 hides the row: the product site row stays hidden during the first four launches.
int guideRowHeight(int row, long long runno);

// Whether touching the row can lead anywhere here: a web or mail row needs its address, a store row
// a configured store. A row that cannot is not shown.
bool rowLeadsSomewhere(const GuideRow& row, bool storeConfigured);

// "v. 12.2"; the label keeps its text (none) when there is no version.
std::optional<std::string> versionText(std::string_view shortVersion);

// The store page of a row's store path: store + "/app/" + path + "?mt=8"; none without a store.
std::optional<std::string> storePageUrl(std::string_view storeBase, std::string_view storePath);

// The other applications from their data file (a JSON array of {"title", "path"}); entries that are
// not of that form are skipped, and a file that is not such an array gives none.
std::vector<OtherApp> parseOtherApps(std::string_view json);

struct GuidePage {
    std::string link;  // the page's name without ".html"
    std::string type;  // "bundle"
};
// The guide list's five pages, in order.
const std::vector<GuidePage>& guideListPages();

}  // namespace help
