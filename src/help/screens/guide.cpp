/*
 * Shows the help menu as a column of buttons and carries out what a touched row stands for.
 * viewDidLoad fills tableArray_ from the settings and the bundled list and adds one button per
 * entry to rows_, so the same index means the same row in both. heightForRow is the single test of
 * visibility: reloadRows applies it to the buttons, and rowTouched asks it again before acting. A
 * touch then leads to a scene inside the program or to an address handed to the URL opener.
 */
#include "help/screens/guide.h"

#include <QFile>
#include <QLabel>
#include <QPushButton>
#include <QUrl>
#include <QVBoxLayout>

#include "kit/app_version.h"
#include "help/screens/table_rows.h"
#include "help/screens/web_view.h"
#include "kit/widgets/program_services.h"
#include "platform/core/log.h"
#include "platform/services/desktop_services.h"
#include "platform/settings/platform_settings.h"
#include "platform/store/user_defaults.h"
#include "platform/ui/navigator.h"

namespace help {
namespace {

// Reads a Qt resource. When it cannot be opened the menu goes on without the other applications'
// rows.
std::vector<OtherApp> otherApps() {
    QFile file(QStringLiteral(":/help/other_apps.json"));
    if (!file.open(QIODevice::ReadOnly)) {
        qlog::line("help menu: the list of other applications is missing");
        return {};
    }
    return parseOtherApps(file.readAll().toStdString());
}

// False covers both a missing opener and a failed open, so callers log the two alike.
bool openUrl(const std::string& url) {
    services::UrlOpener* opener = kit::programServices().urlOpener;
    return opener != nullptr && opener->open(url);
}

}  // namespace

guide::guide() { setWindowTitle(QStringLiteral("Help")); }

QPushButton* guide::rowButton(int row) const {
    return row >= 0 && row < static_cast<int>(rows_.size()) ? rows_[static_cast<size_t>(row)] : nullptr;
}

// Answers 0 for an index out of range, a row without a title (the site row when no product site is
// set), a row that leads nowhere and a row guideRowHeight hides.
int guide::heightForRow(int row) const {
    if (row < 0 || row >= static_cast<int>(tableArray_.size()) || tableArray_[static_cast<size_t>(row)].rub.empty())
        return 0;
    if (!rowLeadsSomewhere(tableArray_[static_cast<size_t>(row)], !settings::platform()->storeUrl().empty())) return 0;
    return guideRowHeight(row, runno_);
}

// Appends to rows_ without clearing it, so it must run once per screen; a second run would add the
// buttons again and break the match with tableArray_.
void guide::viewDidLoad() {
    versionLabel = new QLabel(this);
    versionLabel->setAlignment(Qt::AlignCenter);
    versionLabel->setContentsMargins(0, 4, 0, 12);
    if (auto text = versionText(kit::kShortVersion)) versionLabel->setText(QString::fromStdString(*text));

    if (const store::UserDefaults* defaults = kit::programServices().defaults) runno_ = defaults->integer("runno");
    // Held in a local so that the three site settings come from the same settings object.
    const auto platform = settings::platform();
    tableArray_ = guideRows({platform->productSiteUrl(), platform->contactAddress(), platform->storeId()}, otherApps());

    QVBoxLayout* column = addRowColumn(this, versionLabel);
    for (size_t i = 0; i < tableArray_.size(); ++i) {
        QPushButton* row = addRow(column, QString::fromStdString(tableArray_[i].rub), kGuideRowHeight);
        // Copied for the lambda, which runs long after the loop variable is gone.
        const int index = static_cast<int>(i);
        connect(row, &QPushButton::clicked, this, [this, index] { rowTouched(index); });
        rows_.push_back(row);
    }
    column->addStretch();
    reloadRows();
}

void guide::viewWillAppear() {
    if (navigator() != nullptr) navigator()->setNavigationBarHidden(false);
    // The store address and hence a row's visibility are looked up afresh at each appearance; the
    // row titles and links stay as viewDidLoad made them.
    reloadRows();
}

void guide::reloadRows() {
    for (size_t i = 0; i < rows_.size(); ++i) {
        const int height = heightForRow(static_cast<int>(i));
        // A hidden row is out of the layout and out of the keyboard's reach, not just flat.
        rows_[i]->setVisible(height > 0);
        // A hidden row keeps its earlier height, as 0 only serves to hide it.
        if (height > 0) rows_[i]->setFixedHeight(height);
    }
}

void guide::rowTouched(int row) {
    // The height test keeps a row that has since lost its store address from acting on a late
    // touch.
    if (row < 0 || row >= static_cast<int>(tableArray_.size()) || heightForRow(row) == 0) return;
    const GuideRow& entry = tableArray_[static_cast<size_t>(row)];
    switch (entry.linktype) {
    case LinkType::bundle:
        performTransition("showWebView", webView::Handover{QString::fromStdString(entry.link)});
        break;
    case LinkType::shared: openShared(entry.link); break;
    case LinkType::appstore: openStore(entry.link); break;
    case LinkType::guide: showScene("GuideList"); break;
    }
}

void guide::openShared(const std::string& link) {
    const QUrl url(QString::fromStdString(link), QUrl::StrictMode);
    // An address without a scheme, such as "example.org/help", parses as a valid relative URL, so
    // the scheme needs its own test.
    if (link.empty() || !url.isValid() || url.scheme().isEmpty()) {
        qlog::line("help menu: no address for this row (not configured)");
        return;
    }
    if (!openUrl(link)) qlog::line("help menu: the address could not be opened");
}

void guide::openStore(const std::string& link) {
    // The link is only a store path, so it has to be joined to the configured store's base;
    // without one there is nothing to open.
    const auto url = storePageUrl(settings::platform()->storeUrl(), link);
    if (!url) {
        qlog::line("help menu: no store configured");
        return;
    }
    qlog::line("help menu: store page " + *url);
    if (!openUrl(*url)) qlog::line("help menu: the store page could not be opened");
}

}  // namespace help
