#pragma once
// Sends a help text to the machine-translation service and hands the translation to the screen
// that asked. Failures (no key, no network, an error reply, a reply without a translation) show
// nothing themselves; the screen may ask to hear of them. Owned by the screen: a reply that arrives after it is gone is dropped.
#include <functional>
#include <string>

#include "kit/translation.h"
#include "platform/dispatch/cancel.h"
#include "platform/net/http_client.h"

namespace kit {

class HelpTranslator {
public:
    // `show` runs on the main queue with the head (untranslated) and the translated text.
    using Show = std::function<void(const std::string& head, const std::string& translated)>;

    // `failed` (may be empty) runs on the main queue when no translation comes: no service or key,
    // no network, an error reply or one without a translation.
    using Failed = std::function<void()>;

    HelpTranslator(net::HttpClient& http, TranslationService service, Show show, Failed failed = {});
    ~HelpTranslator();
    HelpTranslator(const HelpTranslator&) = delete;
    HelpTranslator& operator=(const HelpTranslator&) = delete;

    // The text goes as it is, markup included, to the user's first preferred language.
    void translate(const std::string& head, const std::string& text);
    void translate(const std::string& head, const std::string& text, const std::string& targetLanguage);

private:
    net::HttpClient& http_;
    TranslationService service_;
    Show show_;
    Failed failed_;
    net::HttpTask task_;
    unsigned requests_ = 0;
    dispatch::Lifetime lifetime_;
};

}  // namespace kit
