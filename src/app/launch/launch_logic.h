#pragma once
// The decisions the start screen makes once per launch: welcome on the first launch, what's new
// after an update from an older build, otherwise a store version check (at most one per 5 s);
// an occasional review prompt; the launch counter `runno`.
#include <cstdint>
#include <optional>

#include "platform/store/user_defaults.h"

namespace app {

// What the last launches left in the user defaults.
struct LaunchRecord {
    int64_t version = 0;  // build number of the last launch
    int64_t runno = 0;    // launch counter
    int64_t review = 0;   // 1 once the user chose "Review" or "Never"
    std::optional<double> lastCheck;  // seconds since 1970 of the last store lookup that got a reply
};

enum class LaunchPrompt { none, welcome, whatsNew };

struct LaunchPlan {
    LaunchPrompt prompt = LaunchPrompt::none;
    bool lookUpStore = false;
    bool askForReview = false;
    int64_t runno = 0;  // the counter this launch leaves
    bool operator==(const LaunchPlan&) const = default;
};

// `now` in seconds since 1970. Without a store to review in (`canReview` false) no review is asked
// for, and the launch counts once like any other.
LaunchPlan planLaunch(const LaunchRecord& record, double now, bool canReview);

LaunchRecord readLaunchRecord(const store::UserDefaults& defaults);

// Reads the record, plans, and writes `version` and `runno`. The caller shows the prompts, starts
// the lookup and writes the field-of-view record.
LaunchPlan runLaunchLogic(store::UserDefaults& defaults, double now, bool canReview);

// "lastCheck", written when a store lookup got a reply.
void writeLastCheck(store::UserDefaults& defaults, double startedAt);

// "review" = 1: the user chose "Review" or "Never".
void stopReviewPrompts(store::UserDefaults& defaults);

}  // namespace app
