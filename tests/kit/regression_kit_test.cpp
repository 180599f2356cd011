/*
 * Checks least-squares fits of a line and of a parabola, taken from plain arrays, from a window of
 * indices or from stored entries whose numbers may be text. A fit carries a status beside its
 * numbers, and input that defines no curve must give both a reason and zeros. Windowed and
 * filtered fits are compared with a plain fit of just the accepted points, so the separate ways in
 * have to agree.
 */
#include <cmath>
#include <gtest/gtest.h>
#include <vector>

#include "kit/regression_kit.h"
#include "platform/core/log.h"

namespace kit {
namespace {

struct LineCase {
    const char* name;
    std::vector<double> x, y;
    double b, c, se, errmax;
    // Zero-based index of the point with the largest absolute residual.
    int imax;
};

TEST(LinearRegression, FitsTheTableOfCases) {
    const LineCase cases[] = {
        {"exact line: no residual exceeds 0, imax = n", {1, 2, 3}, {3, 5, 7}, 2, 1, 0, 0, 3},
        {"equal residuals: the first wins", {0, 1, 2, 3}, {0, 1, 1, 0}, 0, 0.5, 0.5, 0.5, 0},
        {"one outlier", {0, 1, 2, 3, 4}, {0, 1, 2, 9, 4}, 1.6, 0, 8.4, 4.2, 3},
    };
    for (const auto& k : cases) {
        SCOPED_TRACE(k.name);
        lineFit f = linearRegression(k.x, k.y);
        ASSERT_TRUE(f.valid());
        EXPECT_NEAR(f.b, k.b, 1e-12);
        EXPECT_NEAR(f.c, k.c, 1e-12);
        EXPECT_NEAR(f.se, k.se, 1e-12);
        EXPECT_NEAR(f.errmax, k.errmax, 1e-12);
        EXPECT_EQ(f.imax, k.imax);
    }
}

TEST(LinearRegression, UndefinedInputGivesAnInvalidAllZeroResult) {
    // Near 1e8 doubles can still hold steps of 1e-5, but near 1e16, where the squares of those x
    // lie, neighbouring doubles are 2 apart. The spread is lost in sums of squares, so the case
    // counts as degenerate although the x values differ.
    struct Case {
        const char* name;
        std::vector<double> x, y;
        FitStatus status;
    } cases[] = {
        {"lengths 5 and 4", {1, 2, 3, 4, 5}, {1, 2, 3, 4}, FitStatus::unequalLengths},
        {"no points", {}, {}, FitStatus::tooFewPoints},
        {"one point", {1}, {2}, FitStatus::tooFewPoints},
        {"two points", {1, 2}, {2, 4}, FitStatus::tooFewPoints},
        {"all x equal", {0.1, 0.1, 0.1, 0.1}, {1, 2, 3, 4}, FitStatus::degenerate},
        {"x too close to tell apart", {1e8, 1e8 + 1e-5, 1e8 + 2e-5, 1e8}, {1, 2, 3, 4}, FitStatus::degenerate},
        {"NaN in the data", {1, 2, NAN}, {1, 2, 3}, FitStatus::degenerate},
    };
    for (const auto& k : cases) {
        SCOPED_TRACE(k.name);
        lineFit f = linearRegression(k.x, k.y);
        EXPECT_FALSE(f.valid());
        EXPECT_EQ(f.status, k.status);
        // Compared exactly, not within a tolerance, so a NaN left over from a division by zero
        // fails here too.
        EXPECT_EQ(f.b, 0);
        EXPECT_EQ(f.c, 0);
        EXPECT_EQ(f.se, 0);
        EXPECT_EQ(f.errmax, 0);
        EXPECT_EQ(f.imax, 0);
    }
}

TEST(LinearRegression, UnequalLengthsGiveTheThreeKeyRecordAndOneLogLine) {
    // The window 0..4 used below fits inside both arrays, so the windowed call must report the
    // unequal lengths even though it could read each point it needs.
    const std::vector<double> x{1, 2, 3, 4, 5}, y{1, 2, 3, 4};
    for (bool window : {false, true}) {
        // A new capture for each pass, so the check for a single line counts the output of one
        // call.
        qlog::Capture log;
        lineFit f = window ? slideRegression(x, y, 0, 4) : linearRegression(x, y);
        store::Dictionary record = toRecord(f);
        ASSERT_EQ(record.size(), 3u);
        for (const char* key : {"b", "c", "se2"}) {
            ASSERT_TRUE(record.count(key)) << key;
            // The zeros are stored as integers, not as floating-point numbers, and a reader of the
            // record may depend on that type.
            EXPECT_TRUE(record.at(key).is<int64_t>()) << key;
            EXPECT_EQ(record.at(key).toInteger(), 0) << key;
        }
        std::string text = log.text();
        EXPECT_NE(text.find("regression error: "), std::string::npos);
        EXPECT_EQ(text.find("regression error: "), text.rfind("regression error: ")) << "one line only";
    }
}

TEST(SlideRegression, UsesOnlyTheWindowAndReportsAbsoluteIndices) {
    // Points 2..6 lie on y = 3x - 1 except point 4; everything outside the window is wild.
    std::vector<double> x{0, 1, 2, 3, 4, 5, 6, 7, 8, 9};
    std::vector<double> y{100, -50, 5, 8, 13, 14, 17, 999, -999, 4};
    // The end is exclusive: 2..7 takes the five points 2 to 6. The values 100, -50, 999 and -999
    // outside it would pull the line far away if one of them were read.
    lineFit f = slideRegression(x, y, 2, 7);
    ASSERT_TRUE(f.valid());
    // Same fit as the five window points on their own.
    lineFit alone = linearRegression(std::vector<double>{2, 3, 4, 5, 6}, std::vector<double>{5, 8, 13, 14, 17});
    EXPECT_DOUBLE_EQ(f.b, alone.b);
    EXPECT_DOUBLE_EQ(f.c, alone.c);
    EXPECT_DOUBLE_EQ(f.se, alone.se);  // divided by 5 x (5 - 2) = 15
    EXPECT_DOUBLE_EQ(f.errmax, alone.errmax);
    EXPECT_EQ(f.imax, alone.imax + 2);
    EXPECT_EQ(f.imax, 4);

    lineFit exact = slideRegression(std::vector<double>{9, 1, 2, 3, 9}, std::vector<double>{0, 2, 4, 6, 0}, 1, 4);
    ASSERT_TRUE(exact.valid());
    EXPECT_EQ(exact.imax, 4) << "no residual above 0: one past the window";
}

TEST(SlideRegression, WindowOutsideTheDataIsInvalidAndReadsNothingOutside) {
    std::vector<double> x{0, 1, 2, 3, 4}, y{0, 1, 2, 3, 4};
    // With five points, 0..6 reaches one past the data, while 4..4 is empty. The window 2..4 lies
    // inside the data but holds only two points, which is why its status below differs from that
    // of 0..6.
    const std::pair<int, int> windows[] = {{-1, 3}, {0, 6}, {3, 2}, {4, 4}, {2, 4}, {1000, 2000}};
    for (auto [start, end] : windows) {
        SCOPED_TRACE(testing::Message() << start << ".." << end);
        lineFit f = slideRegression(x, y, start, end);
        EXPECT_FALSE(f.valid());
        EXPECT_EQ(f.b, 0);
        EXPECT_EQ(f.imax, 0);
    }
    EXPECT_EQ(slideRegression(x, y, 0, 6).status, FitStatus::badWindow);
    EXPECT_EQ(slideRegression(x, y, 2, 4).status, FitStatus::tooFewPoints);
}

// The extra key "w" takes no part in the expected curves; it shows that an entry may carry more
// than the fits read.
store::Dictionary entry(double time, double xm, double ym) {
    return {{"time", store::Value(time)}, {"xm", store::Value(xm)}, {"ym", store::Value(ym)}, {"w", store::Value(7)}};
}

TEST(ParabolaFits, RecoverExactParabolasFromEachSource) {
    // v = 2t^2 + 3t + 1 at t = 1..4 in every source; x and y of the entries carry different curves.
    std::vector<store::Dictionary> byTime, byX;
    for (double t : {1.0, 2.0, 3.0, 4.0}) {
        byTime.push_back(entry(t, 2 * t * t + 3 * t + 1, -t * t + 20 * t + 5));
        // The time is 0 in each of these entries, so a fit that used it in place of xm would have
        // no distinct abscissas and would come out invalid.
        byX.push_back(entry(0, t, 2 * t * t + 3 * t + 1));
    }
    struct Case {
        const char* name;
        curveFit fit;
        double a, b, c;
    } cases[] = {
        {"finalRegression no: xm against time", finalRegression(false, byTime), 2, 3, 1},
        {"finalRegression yes: ym against time", finalRegression(true, byTime), -1, 20, 5},
        {"curveRegression: ym against xm", curveRegression(byX), 2, 3, 1},
        {"curveRegression2", curveRegression2(std::vector<double>{1, 2, 3, 4}, std::vector<double>{6, 15, 28, 45}), 2, 3, 1},
    };
    for (const auto& k : cases) {
        SCOPED_TRACE(k.name);
        ASSERT_TRUE(k.fit.valid());
        EXPECT_NEAR(k.fit.a, k.a, 1e-9);
        EXPECT_NEAR(k.fit.b, k.b, 1e-9);
        EXPECT_NEAR(k.fit.c, k.c, 1e-9);
        EXPECT_NEAR(k.fit.err, 0, 1e-9);
    }
}

TEST(ParabolaFits, SkipsUnmarkedFramesButDividesByAllEntries) {
    // v = t^2 at t = 0..3 plus a residual of 1 at t = 4; two entries marked -1 (no object) and one 0.
    std::vector<double> t{0, 1, 2, 3, 4, 5, 6, 7};
    // The first value is 0.5 and not 0 squared, because a 0 would be dropped as unmarked just like
    // the last entry.
    std::vector<double> v{0.5, 1, 4, 9, 17, -1, -1, 0};
    curveFit f = curveRegression2(t, v);
    curveFit accepted = curveRegression2(std::vector<double>{0, 1, 2, 3, 4}, std::vector<double>{0.5, 1, 4, 9, 17});
    ASSERT_TRUE(f.valid());
    EXPECT_DOUBLE_EQ(f.a, accepted.a);
    EXPECT_DOUBLE_EQ(f.b, accepted.b);
    EXPECT_DOUBLE_EQ(f.c, accepted.c);
    // The sum over the five accepted points is the same in both fits, but here it is divided by 8
    // entries instead of 5, hence the factor 5/8.
    EXPECT_NEAR(f.err, accepted.err * 5.0 / 8.0, 1e-12);
    // Without a residual above zero the ratio check before this would hold for any divisor.
    EXPECT_GT(f.err, 0);
}

TEST(ParabolaFits, ReadsDecimalTextEntries) {
    std::vector<store::Dictionary> entries;
    for (double t : {0.5, 1.0, 1.5, 2.0}) {
        // std::to_string writes six decimals, enough to hold these values exactly: t = 0.5 gives
        // 100 + 20 + 2 = "122.000000".
        entries.push_back({{"time", store::Value(std::to_string(t))},
                           {"xm", store::Value(std::to_string(100 + 40 * t + 8 * t * t))},
                           {"ym", store::Value("360")}});
    }
    curveFit f = finalRegression(false, entries);
    ASSERT_TRUE(f.valid());
    EXPECT_NEAR(f.a, 8, 1e-6);
    EXPECT_NEAR(f.b, 40, 1e-6);
    EXPECT_NEAR(f.c, 100, 1e-6);
}

TEST(ParabolaFits, UndefinedInputGivesAnInvalidAllZeroResult) {
    // A parabola needs three distinct t among the accepted points. {5, -1, 0, 6} leaves two points
    // after filtering, and {1, 1, 2, 2} has four points but only two places.
    struct Case {
        const char* name;
        std::vector<double> t, v;
        FitStatus status;
    } cases[] = {
        {"empty", {}, {}, FitStatus::tooFewPoints},
        {"two accepted of four", {1, 2, 3, 4}, {5, -1, 0, 6}, FitStatus::tooFewPoints},
        {"two distinct t", {1, 1, 2, 2}, {3, 4, 5, 6}, FitStatus::degenerate},
        {"lengths differ", {1, 2, 3}, {1, 2}, FitStatus::unequalLengths},
        {"infinite t", {1, 2, INFINITY}, {1, 2, 3}, FitStatus::degenerate},
    };
    for (const auto& k : cases) {
        SCOPED_TRACE(k.name);
        curveFit f = curveRegression2(k.t, k.v);
        EXPECT_EQ(f.status, k.status);
        EXPECT_EQ(f.a, 0);
        EXPECT_EQ(f.b, 0);
        EXPECT_EQ(f.c, 0);
        EXPECT_EQ(f.err, 0);
    }
    EXPECT_FALSE(finalRegression(true, std::vector<store::Dictionary>{entry(1, 1, 1), entry(2, 2, 2)}).valid());
    EXPECT_FALSE(curveRegression(std::vector<store::Dictionary>{}).valid());
}

}  // namespace
}  // namespace kit
