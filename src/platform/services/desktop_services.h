#pragma once
// Handing files, links and mail to the desktop: the share sheet, the URL opener and the mail composer.
#include <QString>
#include <filesystem>
#include <string>
#include <vector>

class QWidget;

namespace services {

class ShareSheet {
public:
    virtual ~ShareSheet() = default;
    // Offers the file to the user (save a copy elsewhere, or open it). Returns at once.
    virtual void share(const std::filesystem::path& file, const QString& title, QWidget* parent) = 0;
};

class UrlOpener {
public:
    virtual ~UrlOpener() = default;
    // Opens a web, store or mail link with the desktop's handler; false when none took it.
    virtual bool open(const std::string& url) = 0;
};

struct MailDraft {
    std::vector<std::string> to;
    std::string subject;
    std::string body;
    std::filesystem::path attachment;  // empty: none
};

class MailComposer {
public:
    virtual ~MailComposer() = default;
    // False, with the reason in `error`, when no mail can be written here.
    virtual bool canSendMail(std::string* error) const = 0;
    // Opens the user's mail program with the draft; false, with the reason, when it could not be
    // started.
    virtual bool compose(const MailDraft& draft, std::string* error) = 0;
};

// The share dialog (share_dialog.h): where the file is, "Save a Copy…" and "Open".
class DesktopShareSheet final : public ShareSheet {
public:
    void share(const std::filesystem::path& file, const QString& title, QWidget* parent) override;
};

class DesktopUrlOpener final : public UrlOpener {
public:
    bool open(const std::string& url) override;
};

// xdg-email, started without a shell; "cannot send" where it is not installed or no mail program
// takes mailto links (xdg-mime).
class XdgMailComposer final : public MailComposer {
public:
    bool canSendMail(std::string* error) const override;
    bool compose(const MailDraft& draft, std::string* error) override;
};

// Fakes that keep what they were given (for tests).
class RecordingShareSheet final : public ShareSheet {
public:
    void share(const std::filesystem::path& file, const QString& title, QWidget*) override {
        shared.push_back({file, title});
    }
    struct Item {
        std::filesystem::path file;
        QString title;
    };
    std::vector<Item> shared;
};

class RecordingUrlOpener final : public UrlOpener {
public:
    bool open(const std::string& url) override {
        opened.push_back(url);
        return true;
    }
    std::vector<std::string> opened;
};

class RecordingMailComposer final : public MailComposer {
public:
    bool canSendMail(std::string* error) const override {
        if (!available && error != nullptr) *error = unavailable;
        return available;
    }
    bool compose(const MailDraft& draft, std::string* error) override {
        if (!canSendMail(error)) return false;
        drafts.push_back(draft);
        return true;
    }
    bool available = true;
    std::string unavailable = "no mail program takes mailto links";  // the reason while not available
    std::vector<MailDraft> drafts;
};

}  // namespace services
