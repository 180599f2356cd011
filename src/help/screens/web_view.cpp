/*
 * Shows one built-in guide page and, on request, its translated copy from the product site. The
 * link handed over before the screen appears decides both: viewWillAppear loads the local page
 * through loadPage, and translate builds the site's address from the same link. infoWeb_ exists
 * only if an HTTP client is installed, so the methods that use it check for null first.
 */
#include "help/screens/web_view.h"

#include <QHBoxLayout>
#include <QPushButton>
#include <QVBoxLayout>

#include "help/screens/guide_pages.h"
#include "kit/product_site.h"
#include "kit/widgets/controller_kit.h"
#include "kit/widgets/program_services.h"
#include "platform/core/log.h"
#include "platform/settings/platform_settings.h"
#include "platform/store/user_defaults.h"
#include "platform/ui/alert.h"
#include "platform/ui/page_view.h"

namespace help {
namespace {

constexpr double kPageTimeout = 60.0;
constexpr const char* kNoticeKey = "firstInfo";

}  // namespace

webView::webView() { setWindowTitle(QStringLiteral("Guide")); }

void webView::viewDidLoad() {
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    auto* bar = new QHBoxLayout;
    bar->setContentsMargins(8, 4, 8, 4);
    pageBackBtn_ = new QPushButton(QStringLiteral("Back"), this);
    pageBackBtn_->setToolTip(QStringLiteral("The previous page"));
    pageBackBtn_->hide();
    connect(pageBackBtn_, &QPushButton::clicked, this, &webView::goBack);
    bar->addWidget(pageBackBtn_);
    bar->addStretch();
    translateBtn_ = new QPushButton(QStringLiteral("Translate"), this);
    connect(translateBtn_, &QPushButton::clicked, this, &webView::translate);
    bar->addWidget(translateBtn_);
    layout->addLayout(bar);
    // The translated page comes from the product site: without one the button would lead nowhere.
    translateBtn_->setVisible(!settings::platform()->productSiteUrl().empty() && kit::programServices().http != nullptr);

    net::HttpClient* http = kit::programServices().http;
    if (http == nullptr) {
        qlog::line("guide page: no HTTP client installed");
        // The button bar is already in place, so the screen still opens, with no page under it.
        return;
    }
    infoWeb_ = new ui::PageView(*http, this);
    infoWeb_->setZoomRange(0.5, 2.0);
    infoWeb_->setZoomScale(1.2);
    infoWeb_->setFrameShape(QFrame::NoFrame);
    infoWeb_->document()->setDocumentMargin(24);
    // The bar shows the page's own title.
    connect(infoWeb_, &ui::PageView::loadFinished, this, [this](bool ok) {
        // A failed load or a page without a title leaves the window title alone, but the Back
        // button is updated either way, since the history may have changed.
        const QString title = infoWeb_->documentTitle();
        if (ok && !title.isEmpty()) setWindowTitle(title);
        pageBackBtn_->setVisible(infoWeb_->canGoBack());
    });
    layout->addWidget(infoWeb_, 1);
}

void webView::viewWillAppear() { loadPage(); }

void webView::loadPage() {
    // loaded_ starts without a value, which differs even from an empty link, so the first
    // appearance gets past this check. Later appearances with the same link leave the view as it
    // is, including a translation or a page reached since.
    if (infoWeb_ == nullptr || loaded_ == link_) return;
    // Noted before the load begins, so a page that is missing or fails is not tried again at the
    // next appearance.
    loaded_ = link_;
    if (!guidePageExists(link_)) {
        qlog::line("guide page: no page named \"" + link_.toStdString() + "\"");
        infoWeb_->setHtml(QStringLiteral("<h2>Page not found</h2><p>This guide has no page named \"%1\".</p>")
                              .arg(link_.toHtmlEscaped()));
        return;
    }
    infoWeb_->load(guidePageUrl(link_), kPageTimeout);
}

void webView::goBack() {
    if (infoWeb_ != nullptr && infoWeb_->canGoBack()) {
        infoWeb_->goBack();
        return;
    }
    popSelf();
}

void webView::translate() {
    store::UserDefaults* defaults = kit::programServices().defaults;
    // The flag is stored right after the notice is presented, so later presses skip it. Without a
    // defaults store there is no notice, but the translation still goes ahead.
    if (defaults != nullptr && !defaults->boolean(kNoticeKey)) {
        showNotice();
        defaults->set(kNoticeKey, store::Value(true));
    }
    if (infoWeb_ == nullptr) return;
    // Goes by the link handed over, not by the page in view: after following a link inside the
    // guide, this still translates the page the screen was opened for.
    const auto url = kit::translatedGuideUrl(settings::platform()->productSiteUrl(), link_.toStdString());
    if (!url) {
        qlog::line("guide page: no product site configured; no translation");
        return;
    }
    // Strict parsing rejects a malformed address instead of repairing it. loaded_ stays unchanged,
    // so reappearing does not replace the translation with the local page.
    infoWeb_->load(QUrl(QString::fromStdString(*url), QUrl::StrictMode), kPageTimeout);
}

void webView::showNotice() {
    ui::Alert alert{QStringLiteral("Google Translate"),
                    ui::StyledText{QStringLiteral("This an automatic translation that is far from perfect. If uncertain "
                                                  "go back to the english original!"),
                                   kit::blackAlertTextStyle(), {}},
                    {{QStringLiteral("OK"), ui::ActionStyle::standard, {}}}};
    ui::alerts().present(this, std::move(alert));
}

}  // namespace help
