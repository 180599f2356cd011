// The Duroz I results graph's marks and fitted line.
#include <gtest/gtest.h>

#include <cmath>

#include "meters/results_m_graph.h"

namespace meters {
namespace {

TEST(ResultsMGraphTest, PointsAndLineInTheSquare) {
    // Width 204, t = 2: L = 200. Position 0 at the bottom, the frame's width at the top.
    const ResultsMGraph g = resultsMGraph({0.5, 1.0}, {320, 960}, 1280, 204, 0);
    ASSERT_EQ(g.marks.size(), 2u);
    EXPECT_DOUBLE_EQ(g.marks[0].x, 102);
    EXPECT_DOUBLE_EQ(g.marks[0].y, 152);
    EXPECT_DOUBLE_EQ(g.marks[1].x, 202);
    EXPECT_DOUBLE_EQ(g.marks[1].y, 52);
    ASSERT_TRUE(g.lineFrom && g.lineTo);
    EXPECT_DOUBLE_EQ(g.lineFrom->x, 2);
    EXPECT_NEAR(g.lineFrom->y, 252, 1e-9);  // the line passes -320 px at time 0
    EXPECT_DOUBLE_EQ(g.lineTo->x, 202);
    EXPECT_NEAR(g.lineTo->y, 52, 1e-9);
    EXPECT_DOUBLE_EQ(resultsMGraph({1}, {1}, 1280, 300, 1).half, 4);
}

TEST(ResultsMGraphTest, NoLineWithoutASlope) {
    struct Case {
        const char* what;
        std::vector<double> times, positions;
        double recWidth;
        size_t marks;
    } cases[] = {
        {"no points", {}, {}, 1280, 0},
        {"one point", {0.5}, {300}, 1280, 1},
        {"last time 0", {0, 0}, {300, 400}, 1280, 0},
        {"one time", {0.5, 0.5}, {300, 400}, 1280, 2},
        {"no frame width", {0.1, 0.2}, {300, 400}, 0, 0},
        {"not finite", {0.1, NAN, 0.3}, {300, 400, INFINITY}, 1280, 1},
    };
    for (const Case& c : cases) {
        const ResultsMGraph g = resultsMGraph(c.times, c.positions, c.recWidth, 204, 0);
        EXPECT_FALSE(g.lineFrom) << c.what;
        EXPECT_EQ(g.marks.size(), c.marks) << c.what;
    }
    // Lists of different lengths: the common part; a point outside the square is not drawn.
    const ResultsMGraph g = resultsMGraph({0.1, 0.2, 0.3}, {300, 2600}, 1280, 204, 0);
    EXPECT_EQ(g.marks.size(), 1u);
    EXPECT_TRUE(g.lineFrom);
}

}  // namespace
}  // namespace meters
