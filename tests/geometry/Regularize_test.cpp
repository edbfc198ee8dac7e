// Regularising the whole drawing: clusters of close ends, axis lines, ends
// near axis lines, free ends near arcs, axis lines meeting slanted lines,
// stale Bezier outlines, the count of edits, convergence and the status text.
#include "geometry/uRegularize.h"

#include "geometry/CheckDrawing.h"
#include "geometry/uDrawingChecks.h"

#include <gtest/gtest.h>

namespace {

const QString kEn = QStringLiteral("en");

TRegularizeResult regularize(CheckDrawing& d) {
    d.recalc();
    return regularizeAllShapes(d.Doc, d.Intersections);
}

QString status(const TRegularizeResult& r) { return regularizeStatusText(r, CheckDrawing::texts(), kEn); }

} // namespace

// ---- dominantValue ----------------------------------------------------------------------------

struct DominantCase {
    const char* name;
    std::vector<float> values;
    double expected;
};

class DominantValue : public testing::TestWithParam<DominantCase> {};

TEST_P(DominantValue, MeanOfTheLongestRuns) {
    const DominantCase c = GetParam();
    EXPECT_NEAR(dominantValue(c.values), c.expected, 1e-6);
}

INSTANTIATE_TEST_SUITE_P(
    Values, DominantValue,
    testing::Values(DominantCase{"one_value", {3.5f}, 3.5}, DominantCase{"none", {}, 0.0},
                    DominantCase{"two_apart_tie", {0.0f, 0.1f}, 0.05},
                    DominantCase{"two_close_one_run", {0.0f, 0.015f}, 0.0075},
                    DominantCase{"majority_wins", {5.0f, 0.0f, 0.01f}, 0.005},
                    // 0, 0.015, 0.03: each step within 0.02, so one run of three.
                    DominantCase{"chained_run", {0.03f, 0.0f, 0.015f}, 0.015},
                    DominantCase{"two_runs_of_two_tie", {0.0f, 0.01f, 1.0f, 1.01f}, 0.505}),
    [](const testing::TestParamInfo<DominantCase>& i) { return std::string(i.param.name); });

// ---- The whole command ------------------------------------------------------------------------

TEST(RegularizeAllShapes, EmptyDrawingNeedsNoFixes) {
    CheckDrawing d;
    const TRegularizeResult r = regularize(d);
    EXPECT_EQ(r.Total, 0);
    EXPECT_EQ(r.Iterations, 1);
    EXPECT_TRUE(r.converged());
    EXPECT_EQ(status(r), QStringLiteral("No fixes were needed."));
}

TEST(RegularizeAllShapes, CleanDrawingNeedsNoFixes) {
    CheckDrawing d;
    d.line({0, 0}, {10, 0});
    d.line({10, 0}, {10, 10});
    d.arc({5, 10}, 5, 0, 180);
    d.line({0, 10}, {0, 0});
    EXPECT_EQ(regularize(d).Total, 0);
}

TEST(RegularizeAllShapes, CloseEndsAreCollectedOnOnePoint) {
    CheckDrawing d;
    TKV_Path* a = d.line({-10, 5}, {0, 0});
    TKV_Path* b = d.line({0.1f, 0.05f}, {10, 7});
    TKV_Path* c = d.line({0.05f, 0.12f}, {3, 10});
    const TRegularizeResult r = regularize(d);
    EXPECT_TRUE(r.converged());
    EXPECT_TRUE(a->FEndPt.identicalTo(b->FStartPt));
    EXPECT_TRUE(a->FEndPt.identicalTo(c->FStartPt));
    // x: 0, 0.05, 0.1 and y: 0, 0.05, 0.12 lie more than 0.02 apart: three
    // runs of one each, so the mean of all three.
    EXPECT_NEAR(a->FEndPt.X, 0.05, 1e-6);
    EXPECT_NEAR(a->FEndPt.Y, (0.0 + 0.05 + 0.12) / 3.0, 1e-6);
    EXPECT_EQ(r.Total, 3);
}

TEST(RegularizeAllShapes, AnArcEndAnchorsTheCommonPoint) {
    CheckDrawing d;
    TKV_Path* arc = d.arc({0, 10}, 10, 270, -60);  // starts at (0, 0)
    TKV_Path* a = d.line({0.1f, 0.05f}, {10, 7});
    TKV_Path* b = d.line({-0.08f, 0.1f}, {-3, 10});
    const TPointF arcStart = arc->FStartPt;
    const TRegularizeResult r = regularize(d);
    EXPECT_TRUE(r.converged());
    EXPECT_TRUE(arc->FStartPt.identicalTo(arcStart));
    EXPECT_TRUE(a->FStartPt.identicalTo(arcStart));
    EXPECT_TRUE(b->FStartPt.identicalTo(arcStart));
    EXPECT_EQ(r.Total, 2);
}

TEST(RegularizeAllShapes, BothEndsOfOneShortLineAreNeverMerged) {
    CheckDrawing d;
    TKV_Path* s = d.line({0, 0}, {0.15f, 0});
    d.line({0.075f, 0.05f}, {0.075f, 10}); // 0.09 from both ends of the short line
    regularize(d);
    EXPECT_GT(calcDistance(s->FStartPt, s->FEndPt), 0.05f);
}

TEST(RegularizeAllShapes, NearlyHorizontalLineBecomesExactAtTheMeanY) {
    CheckDrawing d;
    TKV_Path* l = d.line({0, 0}, {20, 0.1f}); // 0.29 degrees
    const TRegularizeResult r = regularize(d);
    EXPECT_FLOAT_EQ(l->FStartPt.Y, 0.05f);
    EXPECT_FLOAT_EQ(l->FEndPt.Y, 0.05f);
    EXPECT_EQ(l->FStartPt.X, 0.0f);
    EXPECT_EQ(l->FEndPt.X, 20.0f);
    EXPECT_EQ(r.Total, 1);
    EXPECT_EQ(r.Iterations, 2) << "the second iteration changes nothing";
    EXPECT_EQ(status(r), QStringLiteral("Regularized the whole drawing (1 line edit in 2 iterations)."));
}

TEST(RegularizeAllShapes, NearlyVerticalLineTakesTheDominantXOfItsEndClusters) {
    CheckDrawing d;
    TKV_Path* v = d.line({0, 0}, {0.1f, 20});
    // Two lines end exactly on the vertical line's lower end: x 0 wins 3 to 1.
    d.line({-10, 0}, {0, 0});
    d.line({0, 0}, {-10, -10});
    regularize(d);
    EXPECT_EQ(v->FStartPt.X, 0.0f);
    EXPECT_EQ(v->FEndPt.X, 0.0f);
}

TEST(RegularizeAllShapes, TinyMoveRedrawsTheLineExactButIsNotCounted) {
    CheckDrawing d;
    TKV_Path* l = d.line({0, 0}, {200, 0.0015f}); // ends move by 0.00075
    ASSERT_TRUE(isNearlyAxisAligned(calcLineAngleDeg(*l)));
    const TRegularizeResult r = regularize(d);
    EXPECT_EQ(r.Total, 0);
    EXPECT_EQ(l->FStartPt.Y, l->FEndPt.Y);
    EXPECT_FALSE(isNearlyAxisAligned(calcLineAngleDeg(*l)));
}

TEST(RegularizeAllShapes, ExactAxisLineIsLeftAlone) {
    CheckDrawing d;
    TKV_Path* l = d.line({0, 3}, {20, 3});
    l->FIsFreeAngle = true; // a redraw would clear it
    EXPECT_EQ(regularize(d).Total, 0);
    EXPECT_TRUE(l->FIsFreeAngle);
}

TEST(RegularizeAllShapes, EndAboveTheMiddleOfAHorizontalLineTakesItsY) {
    CheckDrawing d;
    TKV_Path* h = d.line({0, 0}, {20, 0});
    TKV_Path* v = d.line({10, 10}, {10, 0.1f});
    const TRegularizeResult r = regularize(d);
    EXPECT_TRUE(v->FEndPt.identicalTo(TPointF(10, 0)));
    EXPECT_TRUE(h->FStartPt.identicalTo(TPointF(0, 0)));
    EXPECT_EQ(r.Total, 1);
}

TEST(RegularizeAllShapes, VerticalLineShortOfASlantedLineIsLengthenedAlongItself) {
    CheckDrawing d;
    d.line({0, 0}, {20, 20});
    TKV_Path* v = d.line({10, 30}, {10, 10.1f}); // 0.1 short of (10, 10) along itself
    const TRegularizeResult r = regularize(d);
    EXPECT_TRUE(near(v->FEndPt, {10, 10}, 1e-5f));
    EXPECT_EQ(v->FEndPt.X, 10.0f);
    EXPECT_EQ(v->FStartPt.X, 10.0f);
    EXPECT_EQ(r.Total, 1);
}

TEST(RegularizeAllShapes, SlantedLineEndNearAnArcMovesOntoIt) {
    CheckDrawing d;
    TKV_Path* a = d.arc({0, 0}, 10, 0, 90);
    const TPointF onArc = CheckDrawing::onCircle({0, 0}, 10, 45);
    TKV_Path* s = d.line(CheckDrawing::onCircle({0, 0}, 20, 40), CheckDrawing::onCircle({0, 0}, 10.1, 45));
    const TRegularizeResult r = regularize(d);
    EXPECT_TRUE(near(s->FEndPt, onArc, 1e-5f));
    EXPECT_NEAR(calcDistance(s->FEndPt, a->FCenter), 10.0, 1e-4);
    EXPECT_EQ(r.Total, 1);
}

TEST(RegularizeAllShapes, AxisLineNearAnArcIsNotMovedOntoIt) {
    CheckDrawing d;
    d.arc({0, 0}, 10, 0, 90);
    const TPointF end = CheckDrawing::onCircle({0, 0}, 10.1, 45);
    TKV_Path* s = d.line({end.X + 10, end.Y}, end);
    EXPECT_EQ(regularize(d).Total, 0);
    EXPECT_TRUE(s->FEndPt.identicalTo(end));
}

TEST(RegularizeAllShapes, SlantedEndWithAnotherEndNearIsNotMovedOntoTheArc) {
    CheckDrawing d;
    d.arc({0, 0}, 10, 0, 90);
    const TPointF end = CheckDrawing::onCircle({0, 0}, 10.1, 45);
    TKV_Path* s = d.line(CheckDrawing::onCircle({0, 0}, 20, 40), end);
    // A circle's start (the left end of its axis) 0.15 away: the end is not
    // free, though the clustering pass leaves circles alone.
    d.circle({end.X + 0.65f, end.Y}, 1.0f);
    EXPECT_EQ(regularize(d).Total, 0);
    EXPECT_TRUE(s->FEndPt.identicalTo(end));
}

TEST(RegularizeAllShapes, StaleBezierOutlineIsRedrawnAndCounted) {
    CheckDrawing d;
    TKV_Path* b = d.bezier({0, 0}, {3, 4}, {7, 4}, {10, 0});
    b->FEndPt = {10, 5};
    b->FBezierCp2 = {7, 9};
    const TRegularizeResult r = regularize(d);
    EXPECT_EQ(r.Total, 1);
    EXPECT_TRUE(b->FData.lastPoint().identicalTo(TPointF(10, 5)));
}

TEST(RegularizeAllShapes, OscillationStopsAfter50IterationsAndSaysSo) {
    // A free end on a horizontal line is pulled onto the line by the first
    // pass and pushed onto the arc above it by the second, every iteration.
    CheckDrawing d;
    d.line({-20, 0}, {20, 0});
    d.arc({0, 10.1f}, 10, 225, 90);             // its lowest point 0.1 above (0, 0)
    TKV_Path* s = d.line({-5, -4.9f}, {0, 0.1f}); // 45 degrees: not an axis line
    const TRegularizeResult r = regularize(d);
    EXPECT_EQ(r.Iterations, 50);
    EXPECT_FALSE(r.converged());
    EXPECT_EQ(r.LastChange, 2);
    EXPECT_EQ(r.Total, 100) << "the same line counts in every iteration";
    EXPECT_EQ(status(r), QStringLiteral("Regularized 100 lines. Not converged - please run once more."));
    EXPECT_TRUE(near(s->FEndPt, {0, 0.1f}, 1e-5f));
}

TEST(RegularizeAllShapes, ResultPassesTheDrawingCheckAndKeepsRecordsCurrent) {
    CheckDrawing d;
    // A rough rectangle: corners 0.1 apart, one side tilted, one end short of a side.
    d.line({0, 0}, {30, 0.1f});
    d.line({30.1f, 0.05f}, {30, 20});
    d.line({30, 20.12f}, {0.05f, 20});
    d.line({0, 19.9f}, {0, 0.1f});
    d.line({15, 20.16f}, {15, 25}); // about 0.1 above the top side's middle
    const TRegularizeResult r = regularize(d);
    EXPECT_TRUE(r.converged());
    EXPECT_GT(r.Total, 0);
    const auto w = calcLintWarnings(d.Doc, d.Intersections, CheckDrawing::texts(), kEn);
    EXPECT_TRUE(w.empty()) << w.size() << " warnings, first: " << (w.empty() ? "" : w[0].Info.toStdString());
    // The list the command kept equals one computed afresh.
    const int kept = d.Intersections.count();
    d.recalc();
    EXPECT_EQ(d.Intersections.count(), kept);
}
