// Measurement along a shape's outline: segments, total length, the segment
// under a point, lengths from a point and between segments, the direction at
// the start, the nearest Bezier parameter and the perpendicular foot.
#include "model/UKorvel.h"

#include "common/ShapeFixtures.h"

#include <gtest/gtest.h>

#include <cmath>
#include <numbers>
#include <string>

namespace {

using shape_test::freePath;
using shape_test::line;
using shape_test::newShape;

std::unique_ptr<TKV_Path> arc90() {
    auto s = newShape();
    s->drawArcPath({0, 0}, {10, 10}, {10, 0}, {0, 10}, 90);
    return s;
}

std::unique_ptr<TKV_Path> circle() {
    auto s = newShape();
    s->drawEllipsePath({0, 0}, 20, 20);
    return s;
}

// A TRectF is used here as a directed segment, not a box: Left/Top is the start and Right/Bottom
// the end, so Right may be smaller than Left.
float segmentLength(const TRectF& r) { return calcDistance({r.Left, r.Top}, {r.Right, r.Bottom}); }

void expectPoint(TPointF actual, TPointF expected, float tolerance, const std::string& what = "") {
    EXPECT_NEAR(actual.X, expected.X, tolerance) << what;
    EXPECT_NEAR(actual.Y, expected.Y, tolerance) << what;
}

// ---- Segments and total length ----------------------------------------------------------

TEST(ShapeMeasure, SegmentsAndLengthOfSimpleOutlines) {
    struct Case {
        const char* name;
        std::unique_ptr<TKV_Path> shape;
        // Zero means that the number of segments is not checked, as for the dot, whose count
        // depends on the flattening.
        std::size_t segments;
        float length;
        float tolerance;
    };
    // A plain array, because the unique_ptr member makes Case move-only and a vector's initializer
    // list would have to copy it. The close costs nothing: the first closed path measures 10 + 10
    // = 20, not 34.14. Neither does a move: the two runs give 1 + 2 = 3, without the jump from (1,
    // 0) to (5, 5).
    Case cases[] = {
        {"line 3-4-5", line({0, 0}, {3, 4}), 1, 5.0f, 0.0f},
        {"closed path: the close adds no segment", freePath("M0,0 L10,0 L10,10 Z"), 2, 20.0f, 0.0f},
        {"path closed by a line", freePath("M0,0 L10,0 L10,10 L0,0 Z"), 3, 20.0f + 10.0f * std::numbers::sqrt2_v<float>,
         1e-5f},
        {"two runs: the second move starts afresh", freePath("M0,0 L1,0 M5,5 L5,7"), 2, 3.0f, 0.0f},
        {"empty outline", newShape(), 0, 0.0f, 0.0f},
        // Chords of a circle flattened with 0.25 fall short of 2 pi r by well under 0.1 %.
        {"dot of radius 5 (curves flattened here)",
         [] {
             auto s = newShape();
             s->drawDotPath({3, 3}, 5);
             return s;
         }(),
         0, 10.0f * std::numbers::pi_v<float>, 0.03f},
    };
    for (const Case& c : cases) {
        const auto segments = c.shape->getIntervals(false);
        if (c.segments > 0) {
            EXPECT_EQ(segments.size(), c.segments) << c.name;
        }
        EXPECT_NEAR(c.shape->calcTotalLength(), c.length, c.tolerance) << c.name;
        float sum = 0.0f;
        for (const TRectF& r : segments) sum += segmentLength(r);
        // Compared exactly. Float addition depends on order, so calcTotalLength has to add the
        // same lengths from first to last; a reordered sum could differ in the last bits.
        EXPECT_EQ(sum, c.shape->calcTotalLength()) << c.name;
    }
}

TEST(ShapeMeasure, ReversedSegmentsRunBackwardsWithEndsExchanged) {
    const auto l = line({0, 0}, {3, 4});
    const auto rev = l->getIntervals(true);
    ASSERT_EQ(rev.size(), 1u);
    EXPECT_EQ(rev[0], TRectF(3, 4, 0, 0));  // never normalised

    const auto p = freePath("M0,0 L10,0 L10,10 L20,10");
    const auto fwd = p->getIntervals(false);
    const auto back = p->getIntervals(true);
    ASSERT_EQ(back.size(), 3u);
    for (std::size_t i = 0; i < 3; ++i) {
        // Reversal changes both the order of the segments and their ends: back[0] is fwd[2] turned
        // round, from (20, 10) to (10, 10).
        const TRectF& f = fwd[2 - i];
        EXPECT_EQ(back[i], TRectF(f.Right, f.Bottom, f.Left, f.Top)) << i;
    }
    const auto fast = p->getIntervalsFast(true);
    ASSERT_EQ(fast.size(), 3u);
    for (std::size_t i = 0; i < 3; ++i) {
        EXPECT_TRUE(fast[i].St.identicalTo({back[i].Left, back[i].Top})) << i;
        EXPECT_TRUE(fast[i].Ed.identicalTo({back[i].Right, back[i].Bottom})) << i;
    }
}

TEST(ShapeMeasure, FastSegmentsMatchOnBuiltOutlinesAndSkipCurves) {
    auto bezier = newShape();
    bezier->drawBezierPath({0, 0}, {0, 30}, {40, 30}, {40, 0});
    auto ellipse = newShape();
    ellipse->drawEllipsePath({5, 5}, 30, 12);
    // A unique_ptr can only be moved into the array, so bezier and ellipse are empty from here on.
    const std::unique_ptr<TKV_Path> built[] = {line({1, 2}, {3, 4}), arc90(), std::move(bezier), std::move(ellipse)};
    for (const auto& s : built) {
        const auto slow = s->getIntervals(false);
        const auto fast = s->getIntervalsFast(false);
        // The fast walk does not flatten, so equal sizes show that the drawn Bezier and ellipse
        // are already stored as straight pieces. The loop below also relies on it when it indexes
        // both lists by i.
        ASSERT_EQ(slow.size(), fast.size()) << s->FShapeType.toStdString();
        ASSERT_FALSE(fast.empty());
        for (std::size_t i = 0; i < fast.size(); ++i) {
            EXPECT_TRUE(fast[i].St.identicalTo({slow[i].Left, slow[i].Top}));
            EXPECT_TRUE(fast[i].Ed.identicalTo({slow[i].Right, slow[i].Bottom}));
        }
    }

    auto dot = newShape();
    dot->drawDotPath({0, 0}, 4);
    // The dot keeps its curves: getIntervals flattens them, while the fast walk passes over them
    // and returns nothing.
    EXPECT_GT(dot->getIntervals(false).size(), 8u);
    EXPECT_TRUE(dot->getIntervalsFast(false).empty());
}

TEST(ShapeMeasure, FlattenedCurvePieceStartsWithZeroLengthSegmentThatIsOnPathIgnores) {
    const auto p = freePath("M0,0 C0,10 10,10 10,0");
    const auto segments = p->getIntervals(false);
    ASSERT_GE(segments.size(), 3u);
    // The flattened curve begins by repeating its start point, so segment 0 runs from (0, 0) to
    // (0, 0). It still counts in the numbering, which is why the hit below has index 1.
    EXPECT_EQ(segmentLength(segments[0]), 0.0f);
    EXPECT_EQ(segments[0], TRectF(0, 0, 0, 0));
    int idx = -7;
    ASSERT_TRUE(p->isOnPath({0, 0}, idx, 0.1f));
    EXPECT_EQ(idx, 1);
    // The stored outline is left as it was.
    EXPECT_EQ(p->FData.count(), 4);
}

// ---- Segment under a point --------------------------------------------------------------

TEST(ShapeMeasure, IsOnPathPicksSmallestSignedCrossProduct) {
    // Segments 0: (0,0)->(10,0), 1: (10,0)->(10,10).
    const auto p = freePath("M0,0 L10,0 L10,10");
    struct Case {
        const char* name;
        TPointF point;
        float threshold;
        bool found;
        int index;
    };
    // The cross product of a segment's direction with the offset from its start grows with the
    // segment's length. For (10, 0.05) segment 0 gives 10 * 0.05 = 0.5 and segment 1 gives 0,
    // hence index 1. For (10, 0) both give 0, and the tie goes to index 0.
    const Case cases[] = {
        {"middle of the first segment", {5, 0}, 0.1f, true, 0},
        {"shared corner: equal cross products, the earlier wins", {10, 0}, 0.1f, true, 0},
        {"near the corner, the second has cross 0 < 0.5", {10, 0.05f}, 0.1f, true, 1},
        {"near the corner, the first has cross 0 < 0.5", {9.95f, 0}, 0.1f, true, 0},
        {"0.2 off with threshold 0.1", {5, 0.2f}, 0.1f, false, 42},
        {"0.2 off with threshold 0.5", {5, 0.2f}, 0.5f, true, 0},
        {"beyond the end of the outline", {10, 10.5f}, 0.1f, false, 42},
    };
    for (const Case& c : cases) {
        // The preset 42 must survive a miss: isOnPath may write the index only when it finds a
        // segment.
        int idx = 42;
        EXPECT_EQ(p->isOnPath(c.point, idx, c.threshold), c.found) << c.name;
        EXPECT_EQ(idx, c.index) << c.name;
    }
}

// The rule written out plainly over getIntervals: every segment of non-zero
// length is tested, the smallest signed cross product wins.
bool referenceIsOnPath(const TKV_Path& s, TPointF rp, int& idx, float threshold) {
    const auto segments = s.getIntervals(false);
    float best = 2147483648.0f;
    bool found = false;
    for (std::size_t i = 0; i < segments.size(); ++i) {
        const TPointF st{segments[i].Left, segments[i].Top};
        const TPointF ed{segments[i].Right, segments[i].Bottom};
        // A skipped segment keeps its place in the numbering, so idx still refers to the full list
        // from getIntervals.
        if (calcDistance(st, ed) == 0.0f) continue;
        float cross = 0.0f;
        // The strict comparison keeps the earlier segment on a tie. No absolute value is taken, so
        // a segment with a negative cross product beats one that the point lies on exactly.
        if (isPointOnSegment(st, ed, rp, cross, threshold) && cross < best) {
            best = cross;
            idx = static_cast<int>(i);
            found = true;
        }
    }
    return found;
}

TEST(ShapeMeasure, IsOnPathAgreesWithThePlainRuleNearTheOutline) {
    auto ellipse = newShape();
    ellipse->drawEllipsePath({3, -2}, 40, 25);
    auto dot = newShape();
    dot->drawDotPath({0, 0}, 3);
    // The outline comes back to (0, 0.1), close to its start, so several segments compete there.
    // The repeated 5,5 adds a segment of no length.
    const auto zigzag = freePath("M0,0 L10,0.05 L10.1,10 L0,10 L0,0.1 L5,5 L5,5");
    // Points on a grid over each shape's box, at 0.037 mm steps near the
    // outline; every threshold the program uses, and a few others.
    for (const TKV_Path* s : {ellipse.get(), dot.get(), zigzag.get()}) {
        const auto segments = s->getIntervals(false);
        int checked = 0, hits = 0;
        // Takes every 13th segment start as the centre of a grid, which limits the work: one
        // centre costs 17 * 17 points at four thresholds, 1156 checks. The zigzag's six segments
        // give the single centre (0, 0).
        for (std::size_t i = 0; i < segments.size(); i += 13) {
            const TPointF base{segments[i].Left, segments[i].Top};
            for (int dx = -8; dx <= 8; ++dx)
                for (int dy = -8; dy <= 8; ++dy) {
                    const TPointF p{base.X + 0.037f * dx, base.Y + 0.037f * dy};
                    for (float threshold : {0.0f, 0.05f, 0.1f, 0.5f}) {
                        // Both start from the same value, so comparing a with b also shows that a
                        // miss leaves the index alone.
                        int a = -3, b = -3;
                        const bool found = s->isOnPath(p, a, threshold);
                        ASSERT_EQ(found, referenceIsOnPath(*s, p, b, threshold)) << p.X << "," << p.Y;
                        ASSERT_EQ(a, b) << p.X << "," << p.Y;
                        ++checked;
                        hits += found ? 1 : 0;
                    }
                }
        }
        // Keeps the comparison from being trivial: more than a tenth of the probes must hit, and
        // at least one must miss.
        EXPECT_GT(hits, checked / 10);
        EXPECT_LT(hits, checked);
    }
}

// ---- Lengths from a point and between segments ---------------------------------------------

TEST(ShapeMeasure, LengthFromAPointToEitherEnd) {
    const auto p = freePath("M0,0 L10,0 L10,10 L20,10");  // total 30
    struct Case {
        const char* name;
        TPointF point;
        int direction;
        float expected;
    };
    // (10, 3) lies 3 up the second segment: 10 + 3 = 13 back to the start and 7 + 10 = 17 on to
    // the end, together 30. A point that is not on the outline yields 0, not NaN.
    const Case cases[] = {
        {"to the end", {10, 3}, +1, 17.0f},
        {"to the start", {10, 3}, -1, 13.0f},
        {"direction 0 counts as backward", {10, 3}, 0, 13.0f},
        {"from the start to the end", {0, 0}, +1, 30.0f},
        {"0.2 mm off the outline", {4, 0.2f}, +1, 0.0f},
    };
    for (const Case& c : cases) EXPECT_FLOAT_EQ(p->calcLengthFromAPoint(c.point, c.direction), c.expected) << c.name;

    // On an arc: both ways add up to the whole length, up to rounding.
    const auto a = arc90();
    const auto segments = a->getIntervals(false);
    const TRectF& s = segments[segments.size() / 2];
    // The middle of a chord rather than of the true arc, because length is measured along the
    // stored straight pieces.
    const TPointF onArc{(s.Left + s.Right) / 2, (s.Top + s.Bottom) / 2};
    EXPECT_NEAR(a->calcLengthFromAPoint(onArc, +1) + a->calcLengthFromAPoint(onArc, -1), a->calcTotalLength(), 1e-4f);
}

TEST(ShapeMeasure, LengthBetweenSegmentsWrapsOnlyOnAnEllipse) {
    const auto a = arc90();
    const auto e = circle();
    const auto arcSeg = a->getIntervals(false);
    const auto ellSeg = e->getIntervals(false);
    const int n = static_cast<int>(ellSeg.size());
    ASSERT_GT(static_cast<int>(arcSeg.size()), 6);
    ASSERT_GT(n, 6);
    // The ranges include both ends, as calcLengthBetween does: 2 to 5 is four whole segments.
    auto sum = [](const std::vector<TRectF>& segs, std::initializer_list<std::pair<int, int>> ranges) {
        float total = 0.0f;
        for (auto [from, to] : ranges)
            for (int i = from; i <= to; ++i) total += segmentLength(segs[static_cast<std::size_t>(i)]);
        return total;
    };

    // NaN marks a target that the walk cannot reach: on the open arc, +1 from 5 does not get to 2.
    // It has to be tested with isnan, as NaN compares equal to nothing, itself included.
    EXPECT_TRUE(std::isnan(a->calcLengthBetween(5, 2, +1)));
    EXPECT_TRUE(std::isnan(a->calcLengthBetween(2, 5, -1)));
    EXPECT_FLOAT_EQ(a->calcLengthBetween(2, 5, +1), sum(arcSeg, {{2, 5}}));
    EXPECT_FLOAT_EQ(a->calcLengthBetween(5, 2, -1), sum(arcSeg, {{2, 5}}));
    EXPECT_FLOAT_EQ(a->calcLengthBetween(3, 3, -1), segmentLength(arcSeg[3]));

    // Past the last segment the walk goes on at 0: 5 to n - 1, then 0 to 2. Walking backward from
    // 2 to 5, tested next, covers the same segments and so gives the same length.
    EXPECT_FLOAT_EQ(e->calcLengthBetween(5, 2, +1), sum(ellSeg, {{5, n - 1}, {0, 2}}));
    EXPECT_FLOAT_EQ(e->calcLengthBetween(2, 5, -1), sum(ellSeg, {{0, 2}, {5, n - 1}}));
    // Equal start and target mean one segment, not a full turn.
    EXPECT_FLOAT_EQ(e->calcLengthBetween(3, 3, +1), segmentLength(ellSeg[3]));

    // A walk that does not move: its own segment, or no length at all.
    EXPECT_FLOAT_EQ(a->calcLengthBetween(3, 3, 0), segmentLength(arcSeg[3]));
    EXPECT_TRUE(std::isnan(a->calcLengthBetween(3, 5, 0)));
    EXPECT_TRUE(std::isnan(e->calcLengthBetween(3, 5, 0)));
}

TEST(ShapeMeasure, SegmentsFoundByIsOnPathMeasureBetweenTwoPoints) {
    const auto p = freePath("M0,0 L10,0 L10,10 L20,10");
    int from = -1, to = -1;
    ASSERT_TRUE(p->isOnPath({2, 0}, from, 0.1f));
    ASSERT_TRUE(p->isOnPath({15, 10}, to, 0.1f));
    // Whole segments are counted, not the parts between the points: 10 + 10 + 10 = 30, though the
    // way from (2, 0) to (15, 10) is 8 + 10 + 5 = 23.
    EXPECT_FLOAT_EQ(p->calcLengthBetween(from, to, +1), 30.0f);
}

// ---- Direction at the start -------------------------------------------------------------

TEST(ShapeMeasure, FirstTwoPoints) {
    struct Case {
        const char* name;
        std::string svg;
        TPointF pt1, pt2;
    };
    // pt2 is the first later point that differs from pt1, or (0, 0) when there is none. For an
    // unflattened cubic that point is the control point (1, 5), which gives the direction in which
    // the curve leaves its start.
    const Case cases[] = {
        {"line", "M1,2 L4,6", {1, 2}, {4, 6}},
        {"single move", "M3,4", {3, 4}, {0, 0}},
        {"later points all equal the first", "M3,4 L3,4 L3,4", {3, 4}, {0, 0}},
        {"degenerate first segment skipped", "M3,4 L3,4 L5,4", {3, 4}, {5, 4}},
        {"a later move replaces the start", "M1,1 M2,2 L3,3", {2, 2}, {3, 3}},
        {"unflattened cubic: its first handle", "M0,0 C1,5 9,5 10,0", {0, 0}, {1, 5}},
        {"empty", "", {0, 0}, {0, 0}},
        {"a closed figure of one point, then a line", "M3,4 Z M5,5 L6,6", {5, 5}, {6, 6}},
    };
    for (const Case& c : cases) {
        const auto p = freePath(c.svg);
        // Preset to values that no case expects, so a (0, 0) result has to be written by the
        // method.
        TPointF a{-9, -9}, b{-9, -9};
        p->getFirstTwoPoints(a, b);
        EXPECT_TRUE(a.identicalTo(c.pt1)) << c.name;
        EXPECT_TRUE(b.identicalTo(c.pt2)) << c.name;
    }
    // A close whose recorded figure start was left behind by a transform is no
    // point of the outline.
    auto p = newShape();
    // The close carries (9, 9) although the figure began at (1, 1). Taken as a point, it would end
    // up in b in place of (2, 2).
    p->FData = TPathData({{TPathPointKind::MoveTo, {1, 1}},
                          {TPathPointKind::Close, {9, 9}},
                          {TPathPointKind::LineTo, {2, 2}}});
    TPointF a, b;
    p->getFirstTwoPoints(a, b);
    EXPECT_TRUE(b.identicalTo({2, 2}));
}

// ---- Nearest Bezier parameter -----------------------------------------------------------

TEST(ShapeMeasure, NearestBezierParameter) {
    auto b = newShape();
    b->drawBezierPath({0, 0}, {0, 10}, {10, 10}, {10, 0});
    struct Case {
        const char* name;
        TPointF point;
        float t;
        TPointF nearest;
        float tolerance;
    };
    // The two end cases ask for exact results. (10, -5) lies straight beyond the end, since the
    // last control leg runs down from (10, 10) to (10, 0), and t must stop at 1. In the middle Y
    // is 30 * 0.5 * 0.5 = 7.5.
    const Case cases[] = {
        {"on the start", {0, 0}, 0.0f, {0, 0}, 0.0f},
        {"beyond the end along the end tangent", {10, -5}, 1.0f, {10, 0}, 0.0f},
        // Symmetric curve: B(0.5) = (5, 7.5).
        {"above the middle", {5, 20}, 0.5f, {5, 7.5f}, 1e-4f},
    };
    for (const Case& c : cases) {
        TPointF actual{-1, -1};
        EXPECT_NEAR(b->findNearestBezierT(c.point, actual), c.t, c.tolerance) << c.name;
        expectPoint(actual, c.nearest, c.tolerance, c.name);
    }
    EXPECT_TRUE(b->calcShapeBezierPoint(1.0f).identicalTo({10, 0}));
    // At t = 0.25, X = 10 * (3 * 0.75 * 0.0625 + 0.015625) = 1.5625 and Y = 30 * 0.25 * 0.75 =
    // 5.625.
    expectPoint(b->calcShapeBezierPoint(0.25f), {1.5625f, 5.625f}, 1e-6f);
}

// ---- Perpendicular foot ---------------------------------------------------------------------

TEST(ShapeMeasure, PerpendicularFoot) {
    struct Case {
        const char* name;
        TPointF point, lineStart, lineEnd;
        bool onLine;
        float distance;
        TPointF foot, normal;
    };
    // The normal is the unit vector from the point to the foot: (5, 3) to (5, 0) gives (0, -1),
    // and (3, 4) to (0, 0) gives (-3, -4) / 5. For a point on the line that vector is zero, and
    // (0, -1) is expected instead. A foot beyond the end is still reported: (15, 3) gets (15, 0)
    // and distance 3, with onLine false.
    const Case cases[] = {
        {"above the middle", {5, 3}, {0, 0}, {10, 0}, true, 3.0f, {5, 0}, {0, -1}},
        {"below the middle", {5, -3}, {0, 0}, {10, 0}, true, 3.0f, {5, 0}, {0, 1}},
        {"beside a vertical line", {-2, 4}, {0, 0}, {0, 10}, true, 2.0f, {0, 4}, {1, 0}},
        {"foot beyond the end", {15, 3}, {0, 0}, {10, 0}, false, 3.0f, {15, 0}, {0, -1}},
        {"point on the line", {4, 0}, {0, 0}, {10, 0}, true, 0.0f, {4, 0}, {0, -1}},
        {"line of no length is a point", {3, 4}, {0, 0}, {0, 0}, false, 5.0f, {0, 0}, {-0.6f, -0.8f}},
    };
    for (const Case& c : cases) {
        auto l = newShape();
        l->FShapeType = ShapeTypes::Line;
        l->FStartPt = c.lineStart;
        l->FEndPt = c.lineEnd;
        // The ends are held twice, in the fields and in the outline, and both get the same values
        // here.
        l->FData.moveTo(c.lineStart);
        l->FData.lineTo(c.lineEnd);
        TPointF normal, foot;
        float distance = -1;
        EXPECT_EQ(calcPerpendicularFoot(c.point, *l, normal, distance, foot), c.onLine) << c.name;
        // Heron's formula in single precision: a few units in the last place.
        EXPECT_NEAR(distance, c.distance, 2e-5f) << c.name;
        expectPoint(foot, c.foot, 5e-5f, c.name);
        expectPoint(normal, c.normal, 1e-6f, c.name);
    }
}

} // namespace
