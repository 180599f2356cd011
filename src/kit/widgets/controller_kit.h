#pragma once
// The alerts every measuring, settings and results screen shows on itself: a plain alert, one
// with an optional Translate action, the help alert with bold spans, and the machine-translated
// help text. Each screen owns one, made with the screen; what is under way when the screen goes
// is dropped. The number texts and fits are the free functions of kit/number_texts.h and
// kit/regression_kit.h.
#include <QColor>
#include <QPointer>
#include <QString>
#include <QWidget>
#include <memory>
#include <optional>

#include "kit/help_markup.h"
#include "platform/dispatch/cancel.h"
#include "platform/ui/alert.h"


namespace kit {

class HelpTranslator;

// The help text with its markup applied: "#" removed, "_" shown as "+", matched spans bold.
ui::StyledText styledHelpText(const QString& helpText, const ui::TextStyle& style);

// The alert text style in black, whatever the appearance.
ui::TextStyle blackAlertTextStyle();

// An alert with the title, the message (when there is one) in `style`, and "OK": the plain alert
// of every screen. The black style is the camera-permission gate's, the start screen's prompts' and
// the exports'; a screen's controllerKit shows it in the standard style (showAlert).
void popAlert(QWidget* screen, const QString& title, const std::optional<QString>& message,
              const ui::TextStyle& style = blackAlertTextStyle());

class controllerKit {
public:
    explicit controllerKit(QWidget* screen);
    ~controllerKit();
    controllerKit(const controllerKit&) = delete;
    controllerKit& operator=(const controllerKit&) = delete;

    // Title, the message in the alert text style (none when absent), "OK".
    void showAlert(const QString& title, const std::optional<QString>& mess);
    // Title, message, "Close", and "Translate" (translating head and message) when asked for and a
    // translation service is configured.
    void displayAlert(bool translate, const QString& head, const QString& mess);
    // The help alert: bold spans, "Close" (cancel style) and, with a translation service
    // configured, "Translate" with the unchanged text.
    void transAlert(const QString& head, const QString& mess);
    // Sends the text for translation; when one arrives, an alert with the head, the translated
    // text and "Close". Failures show nothing.
    void translate(const QString& head, const QString& mess);

private:
    void showTranslated(const std::string& head, const std::string& text);

    QPointer<QWidget> screen_;
    std::unique_ptr<HelpTranslator> translator_;
    dispatch::Lifetime lifetime_;  // alert actions do nothing once the kit is gone
};

}  // namespace kit
