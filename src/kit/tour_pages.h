#pragma once
// The paging of a tour: seven pages side by side, and the page the indicator shows for a scroll
// position (the next page once the view has scrolled half a page).
namespace kit {

inline constexpr int kTourPages = 7;

// The width of the scrolled content for a view of `viewWidth`.
float tourContentWidth(float viewWidth);
// The indicator's page for a horizontal content offset, limited to the pages there are.
int tourPage(double offset, double viewWidth);

}  // namespace kit
