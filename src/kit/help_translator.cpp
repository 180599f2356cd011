/*
 * Builds a request address, starts the request and passes the parsed reply to show_, or calls
 * failed_ when there is none. A request counter ties each reply to the call that started it, so a
 * newer call silences the older ones.
 */
#include "kit/help_translator.h"

#include "platform/core/log.h"

namespace kit {
namespace {

constexpr double kTranslationTimeout = 20.0;

}  // namespace

HelpTranslator::HelpTranslator(net::HttpClient& http, TranslationService service, Show show, Failed failed)
    : http_(http), service_(std::move(service)), show_(std::move(show)), failed_(std::move(failed)) {}

HelpTranslator::~HelpTranslator() {
    // The lifetime ends before the cancel, so a reply callback cannot reach members that are being
    // destroyed.
    lifetime_.end();
    task_.cancel();
}

void HelpTranslator::translate(const std::string& head, const std::string& text) {
    translate(head, text, translationTarget());
}

void HelpTranslator::translate(const std::string& head, const std::string& text, const std::string& targetLanguage) {
    const auto url = translationUrl(service_, targetLanguage, text);
    if (!url) {
        qlog::line("translation: no service or key configured, or no target language");
        if (failed_) failed_();
        return;
    }
    net::HttpRequest request;
    request.url = *url;
    request.timeout = kTranslationTimeout;
    request.maxBodyBytes = kTranslationReplyLimit;
    // Only the newest request answers; an older one is stopped and its reply dropped.
    task_.cancel();
    // Cancelling may come too late for a reply already on its way; its callback then finds a newer
    // number in requests_ and returns without calling show_ or failed_.
    const unsigned requestId = ++requests_;
    task_ = http_.get(std::move(request), lifetime_.wrap([this, head, requestId](net::HttpResult result) {
        if (requestId != requests_) return;
        if (result.ok()) {
            // A successful reply that holds no translation falls through to failed_.
            if (auto translated = parseTranslation(result.body)) {
                if (show_) show_(head, *translated);
                return;
            }
        }
        if (failed_) failed_();
    }));
}

}  // namespace kit
