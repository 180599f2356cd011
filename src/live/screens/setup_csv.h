#pragma once
// The export format of the Live Speed log: decimal mark, separator, enclosure and file type,
// stored as the record "setupCSV" when the screen is left through its back action.
#include <QPointer>

#include "platform/ui/screen.h"

namespace ui {
class SegmentedControl;
}

namespace live {

class SetupCSV final : public ui::Screen {
    Q_OBJECT
public:
    SetupCSV();

    QPointer<ui::SegmentedControl> decimalBtn, separatorBtn, encloseBtn, extensionBtn;

    void goBack();
    void backAction() override { goBack(); }

protected:
    void viewDidLoad() override;
    void viewWillAppear() override;
};

}  // namespace live
