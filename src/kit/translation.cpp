/*
 * Prepares the address of a translation request and extracts the translated text from its reply;
 * sending is left to the caller. Both directions report failure as an empty optional.
 */
#include "kit/translation.h"

#include "platform/net/json.h"
#include "platform/net/url.h"
#include "platform/text/locale.h"

namespace kit {

std::optional<std::string> translationUrl(const TranslationService& service, std::string_view targetLanguage,
                                          std::string_view text) {
    if (service.baseUrl.empty() || service.apiKey.empty() || targetLanguage.empty()) return std::nullopt;
    return net::buildUrl(service.baseUrl, "/language/translate/v2",
                         {{"key", service.apiKey},
                          {"source", "en"},
                          {"format", "text"},
                          {"target", std::string(targetLanguage)},
                          {"q", std::string(text)}});
}

// Should the language code come out empty, translationUrl answers none for it.
std::string translationTarget() {
    return text::languageCode(text::preferredLanguage());
}

std::optional<std::string> parseTranslation(std::string_view reply) {
    const auto json = net::parseJson(reply, kTranslationReplyLimit);
    if (!json) return std::nullopt;
    const net::Json* data = net::objectField(*json, "data");
    if (!data) return std::nullopt;
    const net::Json* translations = net::arrayField(*data, "translations");
    if (!translations) return std::nullopt;
    std::optional<std::string> found;
    // There is no early exit, so a later text replaces an earlier one and an entry without a text
    // changes nothing: "a", no text, "b" gives "b".
    for (const net::Json& entry : *translations)
        if (auto text = net::stringField(entry, "translatedText")) found = std::move(text);
    // Counted in bytes, and only for the text finally chosen. One that is too long is refused, not
    // cut short.
    if (found && found->size() > kTranslatedTextLimit) return std::nullopt;
    return found;
}

}  // namespace kit
