#pragma once
// The application store's pages for this product, and its version lookup: GET "/lookup?id=<id>",
// whose JSON reply names the newest version in "results"[0]."version".
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace app {

// Largest lookup reply read.
inline constexpr size_t kStoreReplyLimit = 256 * 1024;

// None when the store address or the product identifier is not configured.
std::optional<std::string> storeLookupUrl(std::string_view storeBase, std::string_view productId);
std::optional<std::string> productPageUrl(std::string_view storeBase, std::string_view productId);
std::optional<std::string> reviewPageUrl(std::string_view storeBase, std::string_view productId);

// The version text of the first result, or none when the reply is too long, not JSON, or lacks it.
std::optional<std::string> storeVersion(std::string_view reply);

// "12.10" -> {12, 10}: dot-separated whole numbers; none for anything else (empty parts, signs,
// spaces, letters, parts over nine digits).
std::optional<std::vector<uint32_t>> parseVersion(std::string_view version);

// True when `candidate` is a later version than `current`, part by part, missing parts as 0
// ("12.10" is later than "12.2", "12.2.0" is not later than "12.2"). False when either is not a version.
bool isNewerVersion(std::string_view candidate, std::string_view current);

}  // namespace app
