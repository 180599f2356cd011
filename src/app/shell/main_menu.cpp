/*
 * Shows the start screen and carries out the launch. viewDidLoad builds one button per entry, sets
 * their availability and the title size, and runs the launch logic at the end. runLaunch first
 * shows notices about saved data and settings, then acts on the plan from runLaunchLogic: a
 * prompt, a store lookup, a review question. The lookup answers later through showVersionalert.
 * The store prompts read the platform settings again when shown and do nothing without an address.
 */
#include "app/shell/main_menu.h"

#include <QAbstractButton>
#include <QLabel>
#include <QResizeEvent>
#include <QVBoxLayout>

#include "kit/app_version.h"
#include "kit/product_site.h"
#include "app/launch/device_fov.h"
#include "app/launch/launch_logic.h"
#include "app/launch/launch_texts.h"
#include "app/launch/records_notices.h"
#include "app/launch/store_lookup.h"
#include "app/launch/store_version_check.h"
#include "kit/widgets/custom_widgets.h"
#include "kit/widgets/program_services.h"
#include "live/live_log.h"
#include "meters/speed_log.h"
#include "platform/core/log.h"
#include "platform/dispatch/main_queue.h"
#include "platform/services/desktop_services.h"
#include "platform/store/entry_log.h"
#include "platform/settings/platform_settings.h"
#include "platform/store/user_defaults.h"
#include "platform/ui/main_window.h"
#include "platform/ui/navigator.h"
#include "platform/ui/scene_registry.h"

namespace app {

// The order here is the order of the buttons. The optional third field names a second scene the
// entry needs: "Video" opens speedV but is enabled only when analyzeSpeedV is registered too.
const std::vector<mainMenu::Entry>& mainMenu::entries() {
    static const std::vector<Entry> all = {
        {"Live Speed", "LiveSpeed"}, {"Video", "speedV", "analyzeSpeedV"}, {"Duroz I", "speedM"},
        {"Remote Cam", "remoteCam"}, {"Divad E", "speedR"},                  {"Distance", "distanceMenu"},
        {"Guide", "guide"},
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
    title_ = new QLabel(QStringLiteral("Quorvex"), this);
    title_->setAlignment(Qt::AlignCenter);
    layout->addWidget(title_);
    for (const Entry& entry : entries()) {
        auto* button = new kit::menuButton(QString::fromUtf8(entry.title), QIcon(), this);
        button->setMinimumHeight(64);
        button->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Expanding);
        const std::string scene = entry.scene;
        connect(button, &QPushButton::clicked, this, [this, scene] { showScene(scene); });
        layout->addWidget(button);
        buttons_.emplace_back(scene, button);
    }
    // The buttons must exist by now: updateEntries looks them up by scene, and sizeTitle takes its
    // font from the first one. The launch comes last, so its alerts belong to a screen that is
    // complete.
    updateEntries();
    sizeTitle();
    runLaunch();
}

void mainMenu::resizeEvent(QResizeEvent* event) {
    ui::Screen::resizeEvent(event);
    sizeTitle();
}

void mainMenu::sizeTitle() {
    // A resize can come before viewDidLoad has made the title and buttons.
    if (title_ == nullptr || buttons_.empty()) return;
    // The title goes with the entries' own size (they follow the window), a step above them.
    const auto* entry = static_cast<const kit::menuButton*>(buttons_.front().second);
    // The cast above relies on buttons_ holding only the menuButtons made in viewDidLoad. An entry
    // font of 20 points gives a title of 30.
    QFont f = entry->titleFont();
    f.setPointSizeF(f.pointSizeF() * 1.5);
    f.setWeight(QFont::Light);
    title_->setFont(f);
}

void mainMenu::viewWillAppear() {
    if (navigator() != nullptr) navigator()->setNavigationBarHidden(true);
    // Repeated here because the navigator may be set only after viewDidLoad, and its registry then
    // takes the place of the shared one.
    updateEntries();
}

void mainMenu::updateEntries() {
    // A mode whose screens are not all part of this build yet stays visibly disabled.
    const ui::SceneRegistry& registry = navigator() != nullptr ? navigator()->registry() : ui::SceneRegistry::shared();
    for (const Entry& entry : entries()) {
        QWidget* button = entryButton(entry.scene);
        if (button == nullptr) continue;
        const bool built =
            registry.isRegistered(entry.scene) && (entry.needs == nullptr || registry.isRegistered(entry.needs));
        button->setEnabled(built);
        // Said when pointed at, since a disabled button cannot say it any other way.
        button->setToolTip(built ? QString()
                                 : qobject_cast<QAbstractButton*>(button)->text() +
                                       QStringLiteral(" is not part of this version of Quorvex yet."));
    }
}

void mainMenu::runLaunch() {
    const kit::ProgramServices& services = kit::programServices();
    if (services.defaults == nullptr) {
        qlog::line("main menu: no user defaults installed; the launch logic does not run");
        return;
    }
    store::UserDefaults& defaults = *services.defaults;
    if (const auto damaged = damagedRecordsNotice(defaults.damage())) presentRecordsNotice(this, *damaged);
    // Opening the results logs at start also takes over the logs older versions kept in the records.
    for (store::EntryLog* log : {&live::liveLog(defaults), &meters::speedLog(defaults)})
        if (const auto damaged = damagedRecordsNotice(log->damage())) presentRecordsNotice(this, *damaged);
    const auto platform = settings::platform();
    if (const auto ignored = ignoredSettingsNotice(platform->ignored())) presentRecordsNotice(this, *ignored);
    // Without a store address the review and update prompts would lead nowhere: not shown.
    const bool haveStore = reviewPageUrl(platform->storeUrl(), platform->storeId()).has_value();
    // Reads and then stores the version and counter, so it must run once per launch: a second call
    // would count twice and no longer see an update.
    const LaunchPlan plan = runLaunchLogic(defaults, kit::wallClockNow(), haveStore);

    if (plan.prompt == LaunchPrompt::welcome)
        kit_.transAlert(kWelcomeTitle,
                        kit::videoPageUrl(platform->productSiteUrl()) ? kWelcomeText : kWelcomeTextNoVideo);
    // Welcome and what's new exclude each other, but a review question can join what's new: an
    // update first opened at counter 10 shows both.
    if (plan.prompt == LaunchPrompt::whatsNew) kit_.transAlert(kWhatsNewTitle, kWhatsNewText);
    // Set only when neither prompt is due. Without a store address start() logs and returns, so
    // haveStore is not tested here.
    if (plan.lookUpStore) {
        if (services.http != nullptr) {
            // Held in a member because destroying the check cancels its lookup; it goes with the
            // screen, so the callback does not outlive the menu it calls.
            versionCheck_ = std::make_unique<StoreVersionCheck>(
                *services.http, defaults, platform->storeUrl(), platform->storeId(), kit::kShortVersion,
                [] { return kit::wallClockNow(); }, [this] { showVersionalert(); });
            versionCheck_->start();
        } else {
            qlog::line("main menu: no HTTP client installed; no store lookup");
        }
    }
    if (plan.askForReview) presentReviewPrompt();

    // Runs whatever the plan says, so a changed table row reaches the stored keys at the next
    // launch.
    writeDeviceFov(defaults, deviceFovRow(platform->deviceModel(), ui::idiom() == ui::Idiom::pad));
}

// The owner may be null, as when main reports a failed save. OK has no handler, since the notice
// only informs.
void presentRecordsNotice(QWidget* owner, const RecordsNotice& notice) {
    ui::alerts().present(owner, ui::Alert{QString::fromStdString(notice.title),
                                          ui::StyledText{QString::fromStdString(notice.message),
                                                         kit::blackAlertTextStyle(), {}},
                                          {{QStringLiteral("OK"), ui::ActionStyle::standard, {}}}});
}

void mainMenu::presentReviewPrompt() {
    QPointer<mainMenu> self(this);
    // Shared by "Review" and "Never". The defaults are fetched when a button is pressed, not when
    // the alert is made, since main clears the services at shutdown.
    auto stop = [self] {
        if (!self.isNull() && kit::programServices().defaults != nullptr)
            stopReviewPrompts(*kit::programServices().defaults);
    };
    const auto platform = settings::platform();
    const auto review = reviewPageUrl(platform->storeUrl(), platform->storeId());
    if (!review) return;
    ui::Alert alert{kReviewTitle,
                    ui::StyledText{kReviewText, kit::blackAlertTextStyle(), {}},
                    {{QStringLiteral("Review"), ui::ActionStyle::standard,
                      [this, stop, url = *review] {
                          stop();
                          openStorePage(url);
                      }},
                     {QStringLiteral("Later"), ui::ActionStyle::standard, {}},
                     {QStringLiteral("Never"), ui::ActionStyle::standard, stop}}};
    // "Later" has no handler, so review stays 0 and the next question comes at the next value in
    // kReviewAt, for example 25 after 10.
    ui::alerts().present(this, std::move(alert));
}

void mainMenu::showVersionalert() {
    const auto platform = settings::platform();
    const auto product = productPageUrl(platform->storeUrl(), platform->storeId());
    if (!product) return;
    QPointer<mainMenu> self(this);
    ui::Alert alert{kUpdateTitle,
                    ui::StyledText{kUpdateText, kit::blackAlertTextStyle(), {}},
                    {{QStringLiteral("Update"), ui::ActionStyle::standard,
                      [self, product] {
                          // Posted rather than opened at once, so the menu may be gone when the
                          // block runs; self is therefore tested inside it.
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

// The name must match the one main gives to setRootScene.
void registerMainMenu(ui::SceneRegistry& registry) { registry.registerScene<mainMenu>("mainMenu"); }

}  // namespace app
