#pragma once
// The guide page viewer: one guide page from the program's resources in a page view, a Translate
// button that shows the product site's machine-translated copy (after a one-time notice), and a
// back action that steps back through the view's history before it leaves the screen.
#include <QString>
#include <optional>

#include "platform/ui/screen.h"

class QPushButton;

namespace ui {
class PageView;
}

namespace help {

class webView final : public ui::Screen {
    Q_OBJECT
public:
    struct Handover {
        QString link;  // the page's name without ".html"
    };
    webView();
    void setHandover(const Handover& h) { link_ = h.link; }

    const QString& link() const { return link_; }
    ui::PageView* infoWeb() const { return infoWeb_; }
    QPushButton* translateButton() const { return translateBtn_; }

    void goBack();
    void translate();
    void backAction() override { goBack(); }

protected:
    void viewDidLoad() override;
    void viewWillAppear() override;

private:
    void loadPage();
    void showNotice();

    QString link_;
    std::optional<QString> loaded_;  // the link whose page was loaded; each link loads once
    ui::PageView* infoWeb_ = nullptr;
    QPushButton* translateBtn_ = nullptr;
};

}  // namespace help
