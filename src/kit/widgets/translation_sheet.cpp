/*
 * Offers a text's translation from an alert and shows it as a web page in a sheet.
 * showTranslatableAlert() posts the alert to the main queue; its Translate action calls
 * showTranslation(), which presents a TranslationSheet that starts loading as its view loads. The
 * sheet's button closes it with closeTrans() on the presenting screen. Screens are held through
 * QPointer wherever a callback runs later, as they may be deleted by then.
 */
#include "kit/widgets/translation_sheet.h"

#include <QPointer>
#include <QPushButton>

#include "kit/product_site.h"
#include "kit/widgets/program_services.h"
#include "platform/core/log.h"
#include "platform/dispatch/main_queue.h"
#include "platform/settings/platform_settings.h"
#include "platform/ui/alert.h"
#include "platform/ui/main_window.h"
#include "platform/ui/page_view.h"

namespace kit {
namespace {

constexpr double kPageTimeout = 60.0;

}  // namespace

TranslationSheet::TranslationSheet(const QString& title, const QString& message) : title_(title), message_(message) {}

void TranslationSheet::viewDidLoad() {
    setAutoFillBackground(true);
    QPalette p = palette();
    p.setColor(QPalette::Window, QColor(0, 0, 0, 179));  // black at 70 %
    setPalette(p);

    const QSize bounds = ui::screenBounds();
    net::HttpClient* http = programServices().http;
    if (http != nullptr) {
        page_ = new ui::PageView(*http, this);
        // The top 60 points leave room for the button, which spans 20 to 50; taking 80 off the
        // height leaves 20 below the page.
        page_->setGeometry(0, 60, bounds.width(), bounds.height() - 80);
        page_->setZoomRange(0.5, 2.0);
    } else {
        qlog::line("translation sheet: no HTTP client installed");
    }

    close_ = new QPushButton(QStringLiteral("CLOSE"), this);
    close_->setGeometry(20, 20, 80, 30);
    connect(close_, &QPushButton::clicked, this, [this] {
        if (ui::Screen* presenting = presentingScreen()) closeTrans(presenting);
    });

    // Checked only after the button is made, so a sheet without a page can still be closed.
    if (page_ == nullptr) return;
    const auto url = translatePageUrl(settings::platform()->productSiteUrl(), title_.toStdString(), message_.toStdString());
    if (!url) {
        qlog::line("translation sheet: no product site configured");
        return;
    }
    page_->load(QUrl(QString::fromStdString(*url), QUrl::StrictMode), kPageTimeout);
}

void showTranslation(ui::Screen* screen, const QString& title, const QString& message) {
    if (screen == nullptr) return;
    screen->presentSheet(new TranslationSheet(title, message));
}

// The second dismissal waits for the first to finish, and is skipped if the screen has gone
// meanwhile.
void closeTrans(ui::Screen* screen) {
    if (screen == nullptr) return;
    QPointer<ui::Screen> guard(screen);
    screen->dismissSheet([guard] {
        if (!guard.isNull()) guard->dismissSheet();
    });
}

void showTranslatableAlert(ui::Screen* screen, const QString& title, const QString& message, bool translate,
                           std::function<void()> closed) {
    ui::Alert alert{title, std::nullopt, {{QStringLiteral("Close"), ui::ActionStyle::standard, closed}}};
    if (!message.isEmpty()) alert.message = ui::StyledText{message, ui::alertTextStyle(), {}};
    QPointer<ui::Screen> guard(screen);
    // The translated text comes from the product site's page: without a site it could never come.
    const bool canTranslate = !settings::platform()->productSiteUrl().empty() && programServices().http != nullptr;
    if (translate && canTranslate)
        alert.actions.push_back({QStringLiteral("Translate"), ui::ActionStyle::standard, [guard, title, message, closed] {
                                     // `closed` runs before the sheet is presented, so the
                                     // caller's clean-up comes first; it may be empty.
                                     if (closed) closed();
                                     if (!guard.isNull()) showTranslation(guard, title, message);
                                 }});
    // The alert is moved into the task, and the lambda is mutable so it can be moved on to
    // present().
    dispatch::mainQueue().post([guard, alert = std::move(alert)]() mutable {
        if (!guard.isNull()) ui::alerts().present(guard, std::move(alert));
    });
}

}  // namespace kit
