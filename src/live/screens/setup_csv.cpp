/*
 * Edits the export format through four segmented controls. viewDidLoad selects the segments from
 * the stored record or the locale's defaults, and goBack turns the selection back into a record.
 * Both directions use the segment's index as the index into the matching kit table.
 */
#include "live/screens/setup_csv.h"

#include <QFormLayout>
#include <QLabel>
#include <QVBoxLayout>

#include "kit/setup_csv_record.h"
#include "kit/widgets/program_services.h"
#include "platform/store/user_defaults.h"
#include "platform/text/locale.h"
#include "platform/ui/controls/segmented_control.h"
#include "platform/ui/navigator.h"

namespace live {

SetupCSV::SetupCSV() { setWindowTitle(QStringLiteral("Export format")); }

void SetupCSV::viewDidLoad() {
    // The segments here and in the next three controls must stand in the order of deciArray,
    // sepArray, enclArray and extArray; swapping two labels would store a different value from the
    // one shown.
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
    const kit::CsvFormat f = kit::readSetupCSV(kit::programDefaults().object(kit::kSetupCSVKey), text::usesDecimalComma());
    decimalBtn->setSelectedSegmentIndex(kit::tableIndex(kit::deciArray, f.decimal));
    separatorBtn->setSelectedSegmentIndex(kit::tableIndex(kit::sepArray, f.separator));
    encloseBtn->setSelectedSegmentIndex(kit::tableIndex(kit::enclArray, f.enclosure));
    extensionBtn->setSelectedSegmentIndex(kit::tableIndex(kit::extArray, f.extension));
}

void SetupCSV::viewWillAppear() {
    if (navigator() != nullptr) navigator()->setNavigationBarHidden(false);
}

void SetupCSV::goBack() {
    // An index outside the table, such as a negative one for no selection, falls back to the first
    // entry instead of reading past the array.
    auto pick = [](const auto& table, const ui::SegmentedControl* control) {
        const int i = control->selectedSegmentIndex();
        return std::string(table[i >= 0 && i < static_cast<int>(std::size(table)) ? i : 0]);
    };
    const kit::CsvFormat chosen{pick(kit::deciArray, decimalBtn), pick(kit::sepArray, separatorBtn), pick(kit::enclArray, encloseBtn),
                           pick(kit::extArray, extensionBtn)};
    // Written even if nothing was changed, so after one visit the stored record applies rather
    // than the locale's defaults.
    kit::programDefaults().set(kit::kSetupCSVKey, store::Value(kit::setupCSVRecord(chosen)));
    popSelf();
}

}  // namespace live
