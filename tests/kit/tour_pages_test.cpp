// The tour's paging.
#include <gtest/gtest.h>

#include "kit/tour_pages.h"

namespace kit {
namespace {

TEST(TourPagesTest, ContentIsSevenWidths) {
    EXPECT_FLOAT_EQ(tourContentWidth(320), 2240);
    EXPECT_FLOAT_EQ(tourContentWidth(1024), 7168);
}

TEST(TourPagesTest, IndicatorMovesAtHalfAPage) {
    // At width 320 the page changes at offset 160. Offset 2100 is about 6.6 pages, yet the result
    // stays at 6, the last of seven, and -40 stays at 0.
    const std::pair<double, int> cases[] = {{0, 0},   {159, 0},   {160, 1},  {479, 1},   {480, 2},
                                            {1920, 6}, {2100, 6}, {-40, 0}, {5000, 6}};
    for (const auto& [offset, page] : cases) EXPECT_EQ(tourPage(offset, 320), page) << offset;
    EXPECT_EQ(tourPage(100, 0), 0) << "a view of no width";
}

}  // namespace
}  // namespace kit
