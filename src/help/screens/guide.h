#pragma once
// The help menu: the program's version and eleven rows: the guide list, the questions-and-answers
// page, the product's video page, mail to the developer, the store pages of this and the maker's
// other applications, and the product's web site (hidden during the first launches).
#include <QPointer>
#include <vector>

#include "help/guide_menu.h"
#include "platform/ui/screen.h"

class QLabel;
class QPushButton;

namespace help {

class guide final : public ui::Screen {
    Q_OBJECT
public:
    guide();

    QPointer<QLabel> versionLabel;
    long long runno() const { return runno_; }
    const std::vector<GuideRow>& tableArray() const { return tableArray_; }
    // The row's button; hidden when its height is 0.
    QPushButton* rowButton(int row) const;
    // A row without a title (the site row when no site is configured) stays hidden too.
    int heightForRow(int row) const;

    void rowTouched(int row);
    void goBack() { popSelf(); }

protected:
    void viewDidLoad() override;
    void viewWillAppear() override;

private:
    void reloadRows();
    void openShared(const std::string& link);
    void openStore(const std::string& link);

    long long runno_ = 0;
    std::vector<GuideRow> tableArray_;
    std::vector<QPushButton*> rows_;
};

}  // namespace help
