/*
 * Builds a column of large buttons, each with a line of explanation, and opens the tool screen
 * whose scene name belongs to the button pressed. The table in viewDidLoad drives it all: a row
 * gives the caption, the scene name and the explanation, so a new tool needs a new row and a scene
 * that showScene knows by that name.
 */
#include "distance/screens/distance_menu.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QVBoxLayout>

#include "platform/ui/main_window.h"
#include "platform/ui/navigator.h"

namespace distance {

distanceMenu::distanceMenu() { setWindowTitle(QStringLiteral("Distance")); }

void distanceMenu::viewDidLoad() {
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(40, 16, 40, 28);
    layout->setSpacing(14);

    auto* top = new QHBoxLayout;
    menuButton = new QPushButton(QStringLiteral("Menu"), this);
    menuButton->setFlat(true);
    menuButton->setCursor(Qt::PointingHandCursor);
    // Only the pad gets the larger text and the fixed size; elsewhere the button keeps its default
    // look.
    if (ui::idiom() == ui::Idiom::pad) {
        QFont f = menuButton->font();
        f.setPointSize(24);
        menuButton->setFont(f);
        menuButton->setFixedSize(150, 75);
    }
    connect(menuButton, &QPushButton::clicked, this, &distanceMenu::gotoMenu);
    top->addWidget(menuButton);
    top->addStretch(1);
    layout->addLayout(top);

    auto* title = new QLabel(QStringLiteral("Distance to the object's path"), this);
    QFont f = title->font();
    f.setPointSizeF(f.pointSizeF() * 2);
    f.setWeight(QFont::Light);
    title->setFont(f);
    title->setAlignment(Qt::AlignCenter);
    layout->addWidget(title);

    struct Entry {
        const char* title;
        const char* scene;
        const char* about;
    };
    const Entry entries[] = {
        {"Clinometer", "distanceC", "Your eye height and the tilt of the device give the distance to a point on the ground."},
        {"Stadimetric", "distanceS", "An object of known size between two arrows on a zoomed still gives its distance."},
        {"Map", "distanceM", "Two pins on a map: one where you stand, one on the object's path."},
    };
    // The type needs its kit:: prefix, because plain menuButton in this class means the member
    // pointer to the Menu button.
    for (const Entry& e : entries) {
        auto* button = new kit::menuButton(QString::fromUtf8(e.title), QIcon(), this);
        button->setMinimumHeight(80);
        button->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Expanding);
        // The lambda outlives this loop and the local table, so it keeps its own copy of the name
        // instead of a reference to e.
        const std::string scene = e.scene;
        connect(button, &QPushButton::clicked, this, [this, scene] { showScene(scene); });
        // Each button has stretch 2 against 1 for the space at the bottom, so the buttons take up
        // most of the spare height as the window grows.
        layout->addWidget(button, 2);
        auto* about = new QLabel(QString::fromUtf8(e.about), this);
        about->setAlignment(Qt::AlignCenter);
        about->setStyleSheet(QStringLiteral("color: #555;"));
        layout->addWidget(about);
        // The buttons belong to this screen through Qt's parent link; entries_ only points to them
        // and must not delete them.
        entries_.emplace_back(scene, button);
    }
    layout->addStretch(1);
}

void distanceMenu::viewWillAppear() {
    if (navigator() != nullptr) navigator()->setNavigationBarHidden(true);
}

// Searches the rows in order and returns null for an unknown name, as well as before viewDidLoad
// has filled the list.
QPushButton* distanceMenu::entryButton(const std::string& scene) const {
    for (const auto& [name, button] : entries_)
        if (name == scene) return button;
    return nullptr;
}

void distanceMenu::gotoMenu() { popSelf(); }

}  // namespace distance
