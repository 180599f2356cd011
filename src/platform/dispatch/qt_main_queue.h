#pragma once
// The main queue on the Qt event loop of the GUI thread.
#include <QObject>
#include <QPointer>

#include "platform/dispatch/main_queue.h"

namespace dispatch {

class QtMainQueue final : public MainQueue {
public:
    // Must be made on the GUI thread after the QApplication exists.
    QtMainQueue();
    ~QtMainQueue() override;

    void post(std::function<void()> fn) override;
    Cancel postAfter(double seconds, std::function<void()> fn) override;
    double now() const override;
    bool isCurrent() const override;

private:
    QObject* context_;  // lives on the GUI thread; calls queued to it die with it
};

}  // namespace dispatch
