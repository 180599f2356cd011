#pragma once
// Pages of the product's web site (its address is a platform setting). The program only shows
// them; it never reads them. Every address is none when the site is not configured.
#include <optional>
#include <string>
#include <string_view>

namespace kit {

// The help text as the small HTML page fragment the translate page takes: the title as a heading,
// line feeds as line breaks, "&" written "and", and "<", ">", '"' and "'" escaped, so the text
// shows as text and can add no markup.
std::string translateFragment(std::string_view title, std::string_view message);

// "/guide/translate.php?info=<fragment>"
std::optional<std::string> translatePageUrl(std::string_view siteBase, std::string_view title, std::string_view message);
// "/guide/quorvex/info.php?fil=<guide page name>"
std::optional<std::string> translatedGuideUrl(std::string_view siteBase, std::string_view guidePage);
// "/guide/quorvex/videoframe.html"
std::optional<std::string> videoPageUrl(std::string_view siteBase);
// The site itself.
std::optional<std::string> homePageUrl(std::string_view siteBase);

}  // namespace kit
