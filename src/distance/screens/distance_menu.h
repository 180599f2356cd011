#pragma once
// The distance tools' menu: the way to the clinometer, the stadimetric range finder and the map.
#include <QPointer>

#include "kit/widgets/custom_widgets.h"
#include "platform/ui/screen.h"

class QPushButton;

namespace distance {

class distanceMenu final : public ui::Screen {
    Q_OBJECT
public:
    distanceMenu();

    QPointer<QPushButton> menuButton;
    void gotoMenu();
    void backAction() override { gotoMenu(); }
    // An entry's button by scene name, for the screen's own tests.
    QPushButton* entryButton(const std::string& scene) const;

protected:
    void viewDidLoad() override;
    void viewWillAppear() override;

private:
    std::vector<std::pair<std::string, QPushButton*>> entries_;
};

}  // namespace distance
