/*
 * Holds the titles and message texts that the main menu hands to its alerts at launch. The welcome
 * has two bodies, picked by whether a video page address can be built; the review and update texts
 * appear only when a store is configured. The button labels are kept with the alerts, not here.
 */
#pragma once
// The start screen's prompts, word for word.

namespace app {

inline constexpr const char* kWelcomeTitle = "Welcome to Quorvex";
inline constexpr const char* kWelcomeText =
    "Quorvex is an advanced speed measuring system that can be used for many different activities under different "
    "circumstances. It therefore has a lot of options and settings. \nBut  the only parameter that must be set is "
    "the distance. \nTake a look at the video in the Guide for a quick overview and start testing!";
// The same where the guide has no video (no product site configured): it points at the guides.
inline constexpr const char* kWelcomeTextNoVideo =
    "Quorvex is an advanced speed measuring system that can be used for many different activities under different "
    "circumstances. It therefore has a lot of options and settings. \nBut  the only parameter that must be set is "
    "the distance. \nTake a look at the Guide for a quick overview and start testing!";

// The version is typed out, not taken from kit::kShortVersion, so a new build number alone brings
// this same title up again after an update.
inline constexpr const char* kWhatsNewTitle = "New in Quorvex v. 12.2";
inline constexpr const char* kWhatsNewText =
    "Improved human and car tracking in Live Speed, especially on older devices.\nSome bug fixes.";

inline constexpr const char* kReviewTitle = "Review Quorvex";
inline constexpr const char* kReviewText =
    "If you like Quorvex, the best support for further updates you can give is a review in the store. "
    "\n\nThank you for using Quorvex!";

inline constexpr const char* kUpdateTitle = "New version avalaible";
inline constexpr const char* kUpdateText =
    "There is a new, improved version of Quorvex available in the store as a free update. Updating is "
    "recommended.";

}  // namespace app
