#pragma once
// The guide page viewer: one guide page from the program's resources in a page view, a Translate
// button that shows the product site's machine-translated copy (after a one-time notice), and a
// "Back" button, shown while the view has a page to go back to, that steps back through its
// history. The bar's back button ("< Guides") always returns to the list.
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
    QPushButton* pageBackButton() const { return pageBackBtn_; }

    void goBack();  // one page back in the view's history, else out of the screen
    void translate();
    void backAction() override { popSelf(); }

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
    QPushButton* pageBackBtn_ = nullptr;
};

}  // namespace help
