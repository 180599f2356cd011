/*
 * Screens built with the same journal append to one list, so a test can compare the order of hooks
 * across several of them with an expected list.
 */
#pragma once
// A screen that writes each hook it runs into a shared journal, as "<name>.<hook>".
#include <string>
#include <vector>

#include "platform/ui/screen.h"

namespace uitest {

using Journal = std::vector<std::string>;

class JournalScreen : public ui::Screen {
public:
    JournalScreen(std::string name, Journal* journal) : name_(std::move(name)), journal_(journal) {
        setWindowTitle(QString::fromStdString(name_));
    }
    // The screen does not own the journal, which has to outlive it: this note is written during
    // deletion, often long after the screen left the stack.
    ~JournalScreen() override { note("destroyed"); }

    void note(const std::string& what) {
        if (journal_ != nullptr) journal_->push_back(name_ + "." + what);
    }

protected:
    void viewDidLoad() override { note("load"); }
    void viewWillAppear() override { note("willAppear"); }
    void viewDidAppear() override { note("didAppear"); }
    void viewWillDisappear() override { note("willDisappear"); }
    void viewDidDisappear() override { note("didDisappear"); }

private:
    std::string name_;
    Journal* journal_;
};

}  // namespace uitest
