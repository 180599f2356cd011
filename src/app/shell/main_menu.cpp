#include "app/shell/main_menu.h"

#include <QLabel>
#include <QVBoxLayout>

#include "app/launch/app_version.h"
#include "app/launch/device_fov.h"
#include "app/launch/launch_logic.h"
#include "app/launch/launch_texts.h"
#include "app/launch/store_lookup.h"
#include "app/launch/store_version_check.h"
#include "kit/widgets/custom_widgets.h"
#include "kit/widgets/program_services.h"
#include "platform/core/log.h"
#include "platform/dispatch/main_queue.h"
#include "platform/services/desktop_services.h"
#include "platform/settings/platform_settings.h"
#include "platform/store/user_defaults.h"
#include "platform/ui/main_window.h"
#include "platform/ui/navigator.h"
#include "platform/ui/scene_registry.h"

namespace app {

const std::vector<mainMenu::Entry>& mainMenu::entries() {
    static const std::vector<Entry> all = {
        {"Live Speed", "LiveSpeed"}, {"Video", "speedV", "analyzeSpeedV"},{"Duroz I", "speedM"},
        {"Divad E", "speedR"},       {"Distance", "distanceMenu"}, {"Guide", "guide"},
    };
    return all;
}

mainMenu::mainMenu() : kit_(this) {}

mainMenu::~mainMenu() = default;

QWidget* mainMenu::entryButton(const std::string& scene) const {
    for (const auto& [name, button] : buttons_)
        if (name == scene) return button;
    return nullptr;
}

void mainMenu::viewDidLoad() {
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(40, 24, 40, 24);
    layout->setSpacing(12);
    auto* title = new QLabel(QStringLiteral("Quorvex"), this);
    QFont f = title->font();
    f.setPointSizeF(f.pointSizeF() * 2.4);
    f.setWeight(QFont::Light);
    title->setFont(f);
    title->setAlignment(Qt::AlignCenter);
    layout->addWidget(title);
    for (const Entry& entry : entries()) {
        auto* button = new kit::menuButton(QString::fromUtf8(entry.title), QIcon(), this);
        button->setMinimumHeight(64);
        button->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Expanding);
        const std::string scene = entry.scene;
        connect(button, &QPushButton::clicked, this, [this, scene] { showScene(scene); });
        layout->addWidget(button);
        buttons_.emplace_back(scene, button);
    }
    updateEntries();
    runLaunch();
}

void mainMenu::viewWillAppear() {
    if (navigator() != nullptr) navigator()->setNavigationBarHidden(true);
    updateEntries();
}

void mainMenu::updateEntries() {
    // A mode whose screens are not all part of this build yet stays visibly disabled.
    const ui::SceneRegistry& registry = navigator() != nullptr ? navigator()->registry() : ui::SceneRegistry::shared();
    for (const Entry& entry : entries())
        if (QWidget* button = entryButton(entry.scene))
            button->setEnabled(registry.isRegistered(entry.scene) &&
                               (entry.needs == nullptr || registry.isRegistered(entry.needs)));
}

void mainMenu::runLaunch() {
    const kit::ProgramServices& services = kit::programServices();
    if (services.defaults == nullptr) {
        qlog::line("main menu: no user defaults installed; the launch logic does not run");
        return;
    }
    store::UserDefaults& defaults = *services.defaults;
    const auto platform = settings::platform();
    const LaunchPlan plan = runLaunchLogic(defaults, kit::wallClockNow());

    if (plan.prompt == LaunchPrompt::welcome) kit_.transAlert(kWelcomeTitle, kWelcomeText);
    if (plan.prompt == LaunchPrompt::whatsNew) kit_.transAlert(kWhatsNewTitle, kWhatsNewText);
    if (plan.lookUpStore) {
        if (services.http != nullptr) {
            versionCheck_ = std::make_unique<StoreVersionCheck>(
                *services.http, defaults, platform->storeUrl(), platform->storeId(), kShortVersion,
                [] { return kit::wallClockNow(); }, [this] { showVersionalert(); });
            versionCheck_->start();
        } else {
            qlog::line("main menu: no HTTP client installed; no store lookup");
        }
    }
    if (plan.askForReview) presentReviewPrompt();

    writeDeviceFov(defaults, deviceFovRow(platform->deviceModel(), ui::idiom() == ui::Idiom::pad));
}

void mainMenu::presentReviewPrompt() {
    QPointer<mainMenu> self(this);
    auto stop = [self] {
        if (!self.isNull() && kit::programServices().defaults != nullptr)
            stopReviewPrompts(*kit::programServices().defaults);
    };
    const auto platform = settings::platform();
    const auto review = reviewPageUrl(platform->storeUrl(), platform->storeId());
    ui::Alert alert{kReviewTitle,
                    ui::StyledText{kReviewText, kit::blackAlertTextStyle(), {}},
                    {{QStringLiteral("Review"), ui::ActionStyle::standard,
                      [this, stop, review] {
                          stop();
                          if (review) openStorePage(*review);
                      }},
                     {QStringLiteral("Later"), ui::ActionStyle::standard, {}},
                     {QStringLiteral("Never"), ui::ActionStyle::standard, stop}}};
    ui::alerts().present(this, std::move(alert));
}

void mainMenu::showVersionalert() {
    const auto platform = settings::platform();
    const auto product = productPageUrl(platform->storeUrl(), platform->storeId());
    QPointer<mainMenu> self(this);
    ui::Alert alert{kUpdateTitle,
                    ui::StyledText{kUpdateText, kit::blackAlertTextStyle(), {}},
                    {{QStringLiteral("Update"), ui::ActionStyle::standard,
                      [self, product] {
                          if (!product) return;
                          dispatch::mainQueue().post([self, url = *product] {
                              if (!self.isNull()) self->openStorePage(url);
                          });
                      }},
                     {QStringLiteral("Close"), ui::ActionStyle::standard, {}}}};
    ui::alerts().present(this, std::move(alert));
}

void mainMenu::openStorePage(const std::string& url) {
    services::UrlOpener* opener = kit::programServices().urlOpener;
    if (opener == nullptr || !opener->open(url)) qlog::line("main menu: the store page could not be opened");
}

void registerMainMenu(ui::SceneRegistry& registry) { registry.registerScene<mainMenu>("mainMenu"); }

}  // namespace app
