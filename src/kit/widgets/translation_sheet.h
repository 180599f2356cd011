#pragma once
// The translated-text sheet of the newer screens: the product site's translate page for a help
// text, in a page view over a dimmed background, with a CLOSE button.
#include <QString>
#include <functional>

#include "platform/ui/screen.h"

class QPushButton;

namespace ui {
class PageView;
}

namespace kit {

// Presents the sheet on `screen` and starts loading the translate page for the title and
// message. Without a product site configured the sheet stays empty.
void showTranslation(ui::Screen* screen, const QString& title, const QString& message);
// Closes what `screen` presents, then whatever it still presents.
void closeTrans(ui::Screen* screen);
// An alert with the title, the message (when not empty), "Close" and, when asked for and the
// product site is configured, "Translate", which opens the translated-text sheet. Shown one turn of the main queue later,
// and not at all when the screen is gone by then. `closed` runs once the alert is closed, whichever way.
void showTranslatableAlert(ui::Screen* screen, const QString& title, const QString& message, bool translate,
                           std::function<void()> closed = {});

class TranslationSheet final : public ui::Screen {
    Q_OBJECT
public:
    TranslationSheet(const QString& title, const QString& message);

    ui::PageView* pageView() const { return page_; }
    QPushButton* closeButton() const { return close_; }

protected:
    void viewDidLoad() override;

private:
    QString title_, message_;
    ui::PageView* page_ = nullptr;
    QPushButton* close_ = nullptr;
};

}  // namespace kit
