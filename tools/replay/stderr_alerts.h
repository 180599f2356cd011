#pragma once
// Alerts of a replayed screen go to stderr; nobody is there to answer them.
#include <cstdio>

#include "platform/ui/alert.h"

namespace replay {

class StderrAlerts final : public ui::AlertPresenter {
public:
    void present(QWidget*, ui::Alert alert) override {
        std::string line = alert.title.toStdString();
        if (alert.message) line += ": " + alert.message->text.toStdString();
        std::fprintf(stderr, "quorvex-replay: alert: %s\n", line.c_str());
    }
};

}  // namespace replay
