#pragma once
// The map tool: when the first good location fix comes, the map centres on it and two pins
// appear west and east of it; the user drags one to where they stand and the other to the
// object's path, and the ground distance between them is shown and can be saved.
#include <QPointer>
#include <memory>

#include "distance/map_pins.h"
#include "kit/widgets/controller_kit.h"
#include "platform/dispatch/cancel.h"
#include "platform/ui/screen.h"

class QLabel;
class QPushButton;

namespace services {
class PositionSource;
}
namespace ui {
class MapCanvas;
class SegmentedControl;
}

namespace distance {

class distanceM final : public ui::Screen {
    Q_OBJECT
public:
    distanceM();
    ~distanceM() override;

    MapPins pins;
    QPointer<ui::MapCanvas> mapView;
    QPointer<QLabel> distLabel;
    QPointer<ui::SegmentedControl> unitBtn;
    QPointer<ui::SegmentedControl> mapTypeBtn;
    QPointer<QPushButton> saveBtn;

    void locationUpdate(const services::PositionFix& fix);
    void dragEnded(int pin);
    void saveDist();
    // 0: the map; any other segment: aerial imagery.
    void changeMap(int segment);
    void gotoMenu();
    void backAction() override { gotoMenu(); }

protected:
    void viewDidLoad() override;
    void viewWillAppear() override;

private:
    void noPositionYet();

    kit::controllerKit kit_;
    std::unique_ptr<services::PositionSource> position_;
    dispatch::Lifetime lifetime_;
};

}  // namespace distance
