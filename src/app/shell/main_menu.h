#pragma once
// The start screen: the ways into the program (the six modes and tools, and the remote camera),
// and the launch logic that runs once when it loads (a damaged records file said first, welcome,
// what's new, review prompt, store version check with its update prompt, the camera field-of-view
// record).
#include <memory>
#include <string>
#include <vector>

#include "kit/widgets/controller_kit.h"
#include "platform/ui/screen.h"

class QLabel;

namespace ui {
class SceneRegistry;
}

namespace app {

class StoreVersionCheck;

class mainMenu final : public ui::Screen {
    Q_OBJECT
public:
    struct Entry {
        const char* title;
        const char* scene;
        const char* needs = nullptr;  // a further screen the mode cannot be used without
    };
    // In the order shown.
    static const std::vector<Entry>& entries();

    mainMenu();
    ~mainMenu() override;

    // The update prompt.
    void showVersionalert();
    // The entry's button and the title (for the screen's own tests).
    QWidget* entryButton(const std::string& scene) const;
    QLabel* titleLabel() const { return title_; }

protected:
    void viewDidLoad() override;
    void viewWillAppear() override;
    void resizeEvent(QResizeEvent* event) override;

private:
    void sizeTitle();
    void runLaunch();
    void presentReviewPrompt();
    void openStorePage(const std::string& url);
    void updateEntries();

    kit::controllerKit kit_;
    std::unique_ptr<StoreVersionCheck> versionCheck_;
    std::vector<std::pair<std::string, QWidget*>> buttons_;
    QLabel* title_ = nullptr;
};

// Adds the start screen's factory to the registry.
void registerMainMenu(ui::SceneRegistry& registry);

struct RecordsNotice;
// Shows a notice about the records file as an alert with "OK" (a null owner: over the main window).
void presentRecordsNotice(QWidget* owner, const RecordsNotice& notice);

}  // namespace app
