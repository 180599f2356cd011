/*
 * Builds one button for each page that guideListPages returns and, on a click, hands that page's
 * name to the web viewer. Entry i of rows_ is the button for entry i of tableArray_, so one index
 * serves both. The two are filled in viewDidLoad; before that, rowButton gives null and rowTouched
 * does nothing.
 */
#include "help/screens/guide_list.h"

#include <QPushButton>
#include <QVBoxLayout>

#include "help/screens/table_rows.h"
#include "help/screens/web_view.h"
#include "platform/ui/navigator.h"
#include "platform/ui/scene_registry.h"

namespace help {
namespace {

// The titles the rows show for the pages.
QString pageTitle(const std::string& link) {
    if (link == "guide_overview") return QStringLiteral("Overview and Live Speed");
    if (link == "guide_speedM") return QStringLiteral("Duroz I");
    if (link == "guide_speedV") return QStringLiteral("Video mode");
    if (link == "guide_speedR") return QStringLiteral("Divad E");
    if (link == "distanceInfo") return QStringLiteral("Measuring the distance");
    // An unlisted page still gets a readable row: its bare link name.
    return QString::fromStdString(link);
}

// The scene of the mode a page presents, where the mode has one of its own.
const char* modeScene(const std::string& link) {
    if (link == "guide_speedM") return "speedM";
    if (link == "guide_speedV") return "speedV";
    if (link == "guide_speedR") return "speedR";
    return nullptr;
}

}  // namespace

GuideList::GuideList() { setWindowTitle(QStringLiteral("Guides")); }

QPushButton* GuideList::rowButton(int row) const {
    return row >= 0 && row < static_cast<int>(rows_.size()) ? rows_[static_cast<size_t>(row)] : nullptr;
}

void GuideList::viewDidLoad() {
    tableArray_ = guideListPages();
    // Outside a navigator the shared registry answers instead, so the rows can be built either
    // way.
    const ui::SceneRegistry& registry = navigator() != nullptr ? navigator()->registry() : ui::SceneRegistry::shared();
    QVBoxLayout* column = addRowColumn(this, nullptr);
    for (size_t i = 0; i < tableArray_.size(); ++i) {
        // A guide to a mode this build does not have yet says so on its row.
        const char* scene = modeScene(tableArray_[i].link);
        // For "guide_speedV" the scene is "speedV"; if that is not registered the row reads "Video
        // mode (not available yet)". The mark only changes the title: the row still opens its
        // guide.
        const bool missing = scene != nullptr && !registry.isRegistered(scene);
        QPushButton* row = addRow(column, pageTitle(tableArray_[i].link) + (missing ? QStringLiteral(" (not available yet)") : QString()),
                                  kGuideRowHeight);
        const int index = static_cast<int>(i);
        connect(row, &QPushButton::clicked, this, [this, index] { rowTouched(index); });
        rows_.push_back(row);
    }
    column->addStretch();
}

void GuideList::viewWillAppear() {
    if (navigator() != nullptr) navigator()->setNavigationBarHidden(false);
}

void GuideList::rowTouched(int row) {
    if (row < 0 || row >= static_cast<int>(tableArray_.size())) return;
    const GuidePage& page = tableArray_[static_cast<size_t>(row)];
    // Pages of another type have no viewer here, so their rows ignore the click.
    if (page.type == "bundle") performTransition("showWebView2", webView::Handover{QString::fromStdString(page.link)});
}

}  // namespace help
