#include "live/screens/setup_csv.h"

#include <QFormLayout>
#include <QLabel>
#include <QVBoxLayout>

#include "live/setup_csv_record.h"
#include "live/screens/screen_services.h"
#include "platform/store/user_defaults.h"
#include "platform/text/locale.h"
#include "platform/ui/controls/segmented_control.h"
#include "platform/ui/navigator.h"

namespace live {

SetupCSV::SetupCSV() { setWindowTitle(QStringLiteral("Export format")); }

void SetupCSV::viewDidLoad() {
    decimalBtn = new ui::SegmentedControl({QStringLiteral("."), QStringLiteral(",")}, this);
    separatorBtn = new ui::SegmentedControl({QStringLiteral(","), QStringLiteral(";"), QStringLiteral("Tab")}, this);
    encloseBtn = new ui::SegmentedControl({QStringLiteral("None"), QStringLiteral("\" \"")}, this);
    extensionBtn = new ui::SegmentedControl({QStringLiteral(".csv"), QStringLiteral(".txt")}, this);

    auto* form = new QFormLayout;
    form->setVerticalSpacing(24);
    form->setHorizontalSpacing(24);
    form->addRow(QStringLiteral("Decimal mark"), decimalBtn);
    form->addRow(QStringLiteral("Field separator"), separatorBtn);
    form->addRow(QStringLiteral("Enclose speed and tracking in"), encloseBtn);
    form->addRow(QStringLiteral("File type"), extensionBtn);
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(32, 32, 32, 32);
    layout->addLayout(form);
    layout->addStretch(1);

    // Without a stored record the controls show the locale's defaults, which the export uses then.
    const CsvFormat f = readSetupCSV(screenDefaults().object(kSetupCSVKey), text::usesDecimalComma());
    decimalBtn->setSelectedSegmentIndex(tableIndex(deciArray, f.decimal));
    separatorBtn->setSelectedSegmentIndex(tableIndex(sepArray, f.separator));
    encloseBtn->setSelectedSegmentIndex(tableIndex(enclArray, f.enclosure));
    extensionBtn->setSelectedSegmentIndex(tableIndex(extArray, f.extension));
}

void SetupCSV::viewWillAppear() {
    if (navigator() != nullptr) navigator()->setNavigationBarHidden(false);
}

void SetupCSV::goBack() {
    auto pick = [](const auto& table, const ui::SegmentedControl* control) {
        const int i = control->selectedSegmentIndex();
        return std::string(table[i >= 0 && i < static_cast<int>(std::size(table)) ? i : 0]);
    };
    const CsvFormat chosen{pick(deciArray, decimalBtn), pick(sepArray, separatorBtn), pick(enclArray, encloseBtn),
                           pick(extArray, extensionBtn)};
    screenDefaults().set(kSetupCSVKey, store::Value(setupCSVRecord(chosen)));
    popSelf();
}

}  // namespace live
