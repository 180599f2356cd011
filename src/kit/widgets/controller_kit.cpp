/*
 * Composes the alerts of a screen and runs the translation offered in some of them. popAlert works
 * without a kit, for callers that have only a widget. In controllerKit, choosing Translate calls
 * translate, which hands the texts to a HelpTranslator, and its result comes back through
 * showTranslated as a new alert.
 */
#include "kit/widgets/controller_kit.h"

#include "kit/help_translator.h"
#include "kit/widgets/program_services.h"
#include "platform/core/log.h"
#include "platform/settings/platform_settings.h"

namespace kit {
namespace {

ui::StyledText plain(const QString& text, const ui::TextStyle& style) { return ui::StyledText{text, style, {}}; }

// "Translate" is offered only where a translation can come: a service and its key are configured.
bool canTranslate() { return settings::platform()->translationAvailable() && programServices().http != nullptr; }

}  // namespace

// Spans are measured on the converted QString, not on run.text: the first counts UTF-16 units and
// the second bytes, so one "é" (one unit, two bytes in UTF-8) would shift every later span.
ui::StyledText styledHelpText(const QString& helpText, const ui::TextStyle& style) {
    const HelpText help = helpMarkup(helpText.toStdString());
    ui::StyledText out{QString(), style, {}};
    for (const TextRun& run : help.runs) {
        const QString part = QString::fromStdString(run.text);
        // Must precede the append, while the size of out.text is still the start of this run: a
        // bold "Start" after "Press " gives start 6, length 5.
        if (run.bold) out.bold.push_back({static_cast<int>(out.text.size()), static_cast<int>(part.size())});
        out.text += part;
    }
    return out;
}

ui::TextStyle blackAlertTextStyle() {
    ui::TextStyle style = ui::alertTextStyle();
    style.colour = QColor(Qt::black);
    return style;
}

void popAlert(QWidget* screen, const QString& title, const std::optional<QString>& message,
              const ui::TextStyle& style) {
    ui::Alert alert{title, std::nullopt, {{QStringLiteral("OK"), ui::ActionStyle::standard, {}}}};
    if (message) alert.message = plain(*message, style);
    ui::alerts().present(screen, std::move(alert));
}

controllerKit::controllerKit(QWidget* screen) : screen_(screen) {}

// Defined here because the header only declares HelpTranslator, and the unique_ptr needs the
// complete type to delete it.
controllerKit::~controllerKit() = default;

void controllerKit::showAlert(const QString& title, const std::optional<QString>& mess) {
    popAlert(screen_, title, mess, ui::alertTextStyle());
}

void controllerKit::displayAlert(bool translate, const QString& head, const QString& mess) {
    ui::Alert alert{head, plain(mess, ui::alertTextStyle()), {{QStringLiteral("Close"), ui::ActionStyle::standard, {}}}};
    // The action captures this, so it is wrapped in lifetime_, which silences it once the kit is
    // gone; head and mess are copied because the action can run after this call returns. The
    // explicit this-> is needed as the parameter `translate` hides the method.
    if (translate && canTranslate())
        alert.actions.push_back({QStringLiteral("Translate"), ui::ActionStyle::standard,
                                 lifetime_.wrap([this, head, mess] { this->translate(head, mess); })});
    ui::alerts().present(screen_, std::move(alert));
}

void controllerKit::transAlert(const QString& head, const QString& mess) {
    ui::TextStyle style = ui::alertTextStyle();
    style.paragraphSpacing = 0;  // the help alert sets none
    ui::Alert alert{head, styledHelpText(mess, style), {{QStringLiteral("Close"), ui::ActionStyle::cancel, {}}}};
    if (canTranslate())
        alert.actions.push_back({QStringLiteral("Translate"), ui::ActionStyle::standard,
                                 lifetime_.wrap([this, head, mess] { translate(head, mess); })});
    ui::alerts().present(screen_, std::move(alert));
}

void controllerKit::translate(const QString& head, const QString& mess) {
    // The translator is made on the first request and then kept. The service address and key are
    // read from the settings only at that moment, so a later change does not reach a kit that
    // already has one.
    if (!translator_) {
        net::HttpClient* http = programServices().http;
        // Returning here leaves translator_ empty, so the next request looks for a client again.
        if (http == nullptr) {
            qlog::line("translation: no HTTP client installed");
            return;
        }
        const auto platform = settings::platform();
        translator_ = std::make_unique<HelpTranslator>(
            *http, TranslationService{platform->translationUrl(), platform->translationApiKey()},
            [this](const std::string& h, const std::string& text) { showTranslated(h, text); });
    }
    translator_->translate(head.toStdString(), mess.toStdString());
}

void controllerKit::showTranslated(const std::string& head, const std::string& text) {
    // The screen may be destroyed between the request and its answer; the text is then discarded.
    if (screen_.isNull()) return;
    ui::alerts().present(screen_, ui::Alert{QString::fromStdString(head),
                                            plain(QString::fromStdString(text), ui::alertTextStyle()),
                                            {{QStringLiteral("Close"), ui::ActionStyle::standard, {}}}});
}

}  // namespace kit
