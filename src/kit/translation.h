#pragma once
// Machine translation of help texts: a GET on the configured service with the API key, English
// as the source, plain text as the format and the user's first preferred language as the target;
// the reply's "data"."translations"[]."translatedText".
#include <cstddef>
#include <optional>
#include <string>
#include <string_view>

namespace kit {

// Largest reply read, and largest translated text shown.
inline constexpr size_t kTranslationReplyLimit = 1024 * 1024;
inline constexpr size_t kTranslatedTextLimit = 64 * 1024;

struct TranslationService {
    std::string baseUrl;  // "https://host"
    std::string apiKey;   // no request without one
};

// The request address, or none when the service or its key is not configured or there is no
// target language. The address holds the key: never log it (net::hostAndPath gives a safe form).
std::optional<std::string> translationUrl(const TranslationService& service, std::string_view targetLanguage,
                                          std::string_view text);

// The language part of the user's first preferred language ("pt-BR" -> "pt").
std::string translationTarget();

// The text of the last translation that has one; none when the reply is too long, not JSON, or
// has no such text, or the text is too long.
std::optional<std::string> parseTranslation(std::string_view reply);

}  // namespace kit
