#pragma once
// The list of the five guide pages; each opens in the guide page viewer.
#include <vector>

#include "help/guide_menu.h"
#include "platform/ui/screen.h"

class QPushButton;

namespace help {

class GuideList final : public ui::Screen {
    Q_OBJECT
public:
    GuideList();

    const std::vector<GuidePage>& tableArray() const { return tableArray_; }
    QPushButton* rowButton(int row) const;
    void rowTouched(int row);
    void goBack() { popSelf(); }

protected:
    void viewDidLoad() override;
    void viewWillAppear() override;

private:
    std::vector<GuidePage> tableArray_;
    std::vector<QPushButton*> rows_;
};

}  // namespace help
