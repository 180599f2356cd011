/*
 * Decides what a launch shows from a few stored values, with the decision itself free of side
 * effects. runLaunchLogic reads the record, passes it to planLaunch and stores the new version and
 * counter. The lookup date and the review choice are written later, by separate calls, and read
 * back at the next launch.
 */
#include "app/launch/launch_logic.h"

#include <algorithm>

#include "kit/app_version.h"

namespace app {
namespace {

// An absent "lastCheck" counts as 2001-01-01 00:00 UTC, so the lookup runs.
constexpr double kReferenceDate = 978307200.0;
constexpr double kMinLookupInterval = 5.0;
constexpr int64_t kReviewAt[] = {10, 25, 40, 55, 70, 85, 100};

}  // namespace

LaunchPlan planLaunch(const LaunchRecord& record, double now, bool canReview) {
    LaunchPlan plan;
    if (record.runno < 1) {
        plan.prompt = LaunchPrompt::welcome;
    } else if (record.version > kit::kBuildNumber - 1) {
        plan.lookUpStore = now - record.lastCheck.value_or(kReferenceDate) > kMinLookupInterval;
    } else {
        plan.prompt = LaunchPrompt::whatsNew;
    }

    plan.runno = record.runno;
    // At counter 25 with review 0 this launch asks and leaves 27; with canReview false it leaves
    // 26, and the next chance is 40.
    if (canReview && record.review <= 0 && std::find(std::begin(kReviewAt), std::end(kReviewAt), record.runno) != std::end(kReviewAt)) {
        plan.askForReview = true;
        plan.runno += 1;  // a launch that asks counts twice, so the next ask comes at the next list value
    }
    plan.runno += 1;
    return plan;
}

LaunchRecord readLaunchRecord(const store::UserDefaults& defaults) {
    LaunchRecord record;
    record.version = defaults.integer("version");
    record.runno = defaults.integer("runno");
    record.review = defaults.integer("review");
    // A value of another type is ignored like an absent one, which leaves lastCheck empty and lets
    // the lookup run.
    if (auto value = defaults.object("lastCheck"))
        if (const store::Date* date = value->get<store::Date>()) record.lastCheck = date->secondsSince1970;
    return record;
}

LaunchPlan runLaunchLogic(store::UserDefaults& defaults, double now, bool canReview) {
    // The record is read before the writes below: once "version" holds this build, an update can
    // no longer be seen.
    const LaunchPlan plan = planLaunch(readLaunchRecord(defaults), now, canReview);
    defaults.set("version", store::Value(kit::kBuildNumber));
    defaults.set("runno", store::Value(plan.runno));
    return plan;
}

void writeLastCheck(store::UserDefaults& defaults, double startedAt) {
    defaults.set("lastCheck", store::Value(store::Date{startedAt}));
}

void stopReviewPrompts(store::UserDefaults& defaults) {
    defaults.set("review", store::Value(1));
}

}  // namespace app
