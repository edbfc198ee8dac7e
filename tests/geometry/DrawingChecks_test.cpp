// The drawing check: which flaws give a warning and which do not, the order
// and filtering of the list, the per-shape queries the fixes share, and what
// the window reads (hints, kind names, blink and hover).
#include "geometry/uDrawingChecks.h"

#include "geometry/CheckDrawing.h"
#include "model/uKVIntersections.h"

#include <gtest/gtest.h>

#include <functional>
#include <random>

namespace {

// The expected texts in these tests are English, so this key goes both to the check and to the
// translation table that the plain scan formats with.
const QString kEn = QStringLiteral("en");

// Recalculates before d.Intersections is read, since the overlap rule works from that list. A test
// may therefore change a shape and call this again on the same drawing to get a fresh list.
std::vector<TLintWarning> check(CheckDrawing& d) {
    d.recalc();
    return calcLintWarnings(d.Doc, d.Intersections, CheckDrawing::texts(), kEn);
}

// Returns int so that the result compares with the int counts in the case tables without mixing
// signed and unsigned.
int countOf(const std::vector<TLintWarning>& w, TLintKind kind) {
    return static_cast<int>(std::count_if(w.begin(), w.end(), [kind](const TLintWarning& x) { return x.Kind == kind; }));
}

} // namespace

// ---- Off-axis lines -----------------------------------------------------------------------

struct AxisCase {
    // Becomes the suffix of the test's name, so it must be unique within the table and hold only
    // letters, digits and underscores.
    const char* name;
    // Direction of the line from the origin, in degrees. The deviation that counts is the one from
    // the nearest axis: 180.4 is 0.4 off leftward, 89.7 is 0.3 off vertical.
    double angleDeg;
    // Expected number of off-axis warnings and also the expected length of the whole list.
    int warnings;
};

class OffAxisLine : public testing::TestWithParam<AxisCase> {};

TEST_P(OffAxisLine, WarnsOnlyAboveZeroAndUpToHalfADegree) {
    const AxisCase c = GetParam();
    CheckDrawing d;
    d.line({0, 0}, CheckDrawing::onCircle({0, 0}, 50.0, c.angleDeg));
    const auto w = check(d);
    EXPECT_EQ(countOf(w, lkAxis), c.warnings);
    // The total must match as well, so a lone tilted line may not set off a warning of another
    // kind.
    EXPECT_EQ(static_cast<int>(w.size()), c.warnings);
}

// The rows 0.49 and 0.51 stand on either side of the half-degree limit, and the exact multiples of
// 90 make sure that a deviation of zero stays silent.
INSTANTIATE_TEST_SUITE_P(
    Angles, OffAxisLine,
    testing::Values(AxisCase{"exactly_horizontal", 0.0, 0}, AxisCase{"exactly_vertical", 90.0, 0},
                    AxisCase{"exactly_leftward", 180.0, 0}, AxisCase{"tilted_0_3", 0.3, 1},
                    AxisCase{"tilted_minus_0_2", -0.2, 1}, AxisCase{"tilted_0_49", 0.49, 1},
                    AxisCase{"near_vertical_89_7", 89.7, 1}, AxisCase{"near_leftward_180_4", 180.4, 1},
                    AxisCase{"tilted_0_51", 0.51, 0}, AxisCase{"tilted_10", 10.0, 0}),
    [](const testing::TestParamInfo<AxisCase>& i) { return std::string(i.param.name); });

TEST(DrawingCheck, OffAxisWarningStandsAtTheMiddleWithItsDetail) {
    CheckDrawing d;
    d.line({0, 0}, {20, 0.1f}); // atan(0.1 / 20) = 0.2865 degrees
    const auto w = check(d);
    ASSERT_EQ(w.size(), 1u);
    EXPECT_EQ(w[0].Kind, lkAxis);
    EXPECT_TRUE(near(w[0].Point, {10, 0.05f}, 1e-6f));
    EXPECT_EQ(w[0].Info, QStringLiteral("Off-axis by 0.2865 deg  endpoints (0.00000, 0.00000)-(20.00000, 0.10000)"));
}

TEST(DrawingCheck, FreeAngleLineIsNotCheckedButStillHasIssues) {
    CheckDrawing d;
    TKV_Path* mark = d.line({0, 0}, CheckDrawing::onCircle({0, 0}, 30.0, 0.3));
    // The flag takes the line out of the off-axis list only. At 0.3 degrees it would otherwise be
    // reported, and the per-shape query below still counts the tilt.
    mark->FIsFreeAngle = true;
    EXPECT_TRUE(check(d).empty());
    EXPECT_TRUE(shapeHasIssues(d.Doc, d.Intersections, mark));
}

// ---- Gaps between end points --------------------------------------------------------------
//
// Distances are those of single-precision points: 1.05f - 1 = 0.04999995 and
// 5.2f - 5 = 0.1999998 lie just inside their limits, 1.21f - 1 = 0.21 outside.

struct GapCase {
    const char* name;
    float base;    // the first line ends at (base, 0)
    float second;  // the second line starts at (second, 0) and runs up
    int warnings;
};

class EndGap : public testing::TestWithParam<GapCase> {};

// One line is exactly horizontal and the other exactly vertical, so no off-axis warning can mix
// with the gap under test. Their far ends lie about 10 away and form no second gap.
TEST_P(EndGap, WarnsAboveJoinDistanceUpToTwoTenths) {
    const GapCase c = GetParam();
    CheckDrawing d;
    d.line({c.base - 10, 0}, {c.base, 0});
    d.line({c.second, 0}, {c.second, 10});
    const auto w = check(d);
    EXPECT_EQ(countOf(w, lkGap), c.warnings);
    EXPECT_EQ(static_cast<int>(w.size()), c.warnings) << "no other kind of warning";
}

// The row for 0.2 starts from 5 and not from 1 because 1.2f - 1 is about 0.20000005, just beyond
// the limit, whereas 5.2f - 5 stays just inside.
INSTANTIATE_TEST_SUITE_P(Distances, EndGap,
                         testing::Values(GapCase{"touching", 1, 1, 0}, GapCase{"d_0_04", 1, 1.04f, 0},
                                         GapCase{"d_0_05", 1, 1.05f, 0}, GapCase{"d_0_06", 1, 1.06f, 1},
                                         GapCase{"d_0_1", 1, 1.1f, 1}, GapCase{"d_0_2", 5, 5.2f, 1},
                                         GapCase{"d_0_21", 1, 1.21f, 0}),
                         [](const testing::TestParamInfo<GapCase>& i) { return std::string(i.param.name); });

// Coordinates typed as decimals are stored as singles: 10.05 is 10.0500001907
// and 0.3 - 0.1 comes out as 0.2000000104, so a distance typed at a limit may
// lie a rounding step on either side of it. Typed values at the limits behave
// as the limits say: 0.05 apart is joined, 0.2 apart is a gap, 0.21 is not.
struct TypedLimitCase {
    const char* name;
    // Draws the case into the fresh drawing that the test hands over, so that one table can mix
    // end gaps, T-junctions, arcs and bridges.
    std::function<void(CheckDrawing&)> draw;
    // Expected counts by kind, in the order used at the end of each row. Overlap warnings are not
    // compared in this suite.
    int gaps, tgaps, axis;
};

class TypedLimits : public testing::TestWithParam<TypedLimitCase> {};

TEST_P(TypedLimits, BehaveAsTheLimitsSay) {
    // Bound by reference to avoid copying the std::function. The parameter outlives the test body,
    // so the reference stays valid.
    const TypedLimitCase& c = GetParam();
    CheckDrawing d;
    c.draw(d);
    const auto w = check(d);
    EXPECT_EQ(countOf(w, lkGap), c.gaps);
    EXPECT_EQ(countOf(w, lkTGap), c.tgaps);
    EXPECT_EQ(countOf(w, lkAxis), c.axis);
}

// Two lines end to end along x, the second turning up: ends at a and b.
void endsAt(CheckDrawing& d, float a, float b, float y = 0) {
    // The first line comes in from the left and the second leaves upward, so a and b are the only
    // two ends close to each other. With a = 10 and b = 10.05 they lie 0.05 apart.
    d.line({a - 10, y}, {a, y});
    d.line({b, y}, {b, y + 10});
}

// A line from 0 to 20 along x and a line running up from (10, gap) (or down from (10, -gap)).
void tee(CheckDrawing& d, float gap) {
    d.line({0, 0}, {20, 0});
    // The sign of gap also picks the direction, so the line runs away from the host and never
    // crosses it: 0.2 gives (10, 0.2) to (10, 10.2), and -0.2 gives (10, -0.2) to (10, -10.2). The
    // foot (10, 0) is 10 from both host ends, too far for a gap between ends.
    d.line({10, gap}, {10, gap + (gap > 0 ? 10.0f : -10.0f)});
}

// The row at 250 covers coarser rounding: singles of that size lie about 0.000015 apart, so the
// stored distance can miss 0.2 by more than it does near 10.
INSTANTIATE_TEST_SUITE_P(
    Typed, TypedLimits,
    testing::Values(
        TypedLimitCase{"ends_10_and_10_05", [](CheckDrawing& d) { endsAt(d, 10, 10.05f); }, 0, 0, 0},
        TypedLimitCase{"ends_0_and_0_05", [](CheckDrawing& d) { endsAt(d, 0, 0.05f); }, 0, 0, 0},
        TypedLimitCase{"ends_0_1_and_0_3", [](CheckDrawing& d) { endsAt(d, 0.1f, 0.3f); }, 1, 0, 0},
        TypedLimitCase{"ends_20_and_20_2", [](CheckDrawing& d) { endsAt(d, 20, 20.2f); }, 1, 0, 0},
        TypedLimitCase{"ends_250_and_250_2_at_y_120", [](CheckDrawing& d) { endsAt(d, 250, 250.2f, 120); }, 1, 0, 0},
        TypedLimitCase{"ends_20_and_20_21", [](CheckDrawing& d) { endsAt(d, 20, 20.21f); }, 0, 0, 0},
        TypedLimitCase{"ends_20_and_20_06", [](CheckDrawing& d) { endsAt(d, 20, 20.06f); }, 1, 0, 0},
        TypedLimitCase{"tee_short_by_0_05", [](CheckDrawing& d) { tee(d, 0.05f); }, 0, 0, 0},
        TypedLimitCase{"tee_short_by_0_2", [](CheckDrawing& d) { tee(d, 0.2f); }, 0, 1, 0},
        TypedLimitCase{"tee_past_by_0_2", [](CheckDrawing& d) { tee(d, -0.2f); }, 0, 1, 0},
        TypedLimitCase{"tee_short_by_0_21", [](CheckDrawing& d) { tee(d, 0.21f); }, 0, 0, 0},
        // An arc of radius 10 from 0 to 180 degrees, and a line from its circle's top outward.
        TypedLimitCase{"arc_end_0_05_off",
                       [](CheckDrawing& d) {
                           d.arc({0, 0}, 10, 0, 180);
                           // Starts 0.05 outside the arc's top at (0, 10), which still counts as
                           // joined. The arc's own ends at (10, 0) and (-10, 0) are far away.
                           d.line({0, 10.05f}, {0, 20});
                       },
                       0, 0, 0},
        TypedLimitCase{"arc_end_0_2_off",
                       [](CheckDrawing& d) {
                           d.arc({0, 0}, 10, 0, 180);
                           // Starts 0.2 outside the top, the largest distance that is still a gap,
                           // so the arc is reported as a T-junction host.
                           d.line({0, 10.2f}, {0, 20});
                       },
                       0, 1, 0},
        // A short line typed 0.008 from both ends of a gap joins them.
        TypedLimitCase{"bridge_0_008_from_the_ends",
                       [](CheckDrawing& d) {
                           endsAt(d, 10, 10.1f);
                           // Both ends lie at the 0.008 bridging limit. The bridge also forms
                           // small gaps of its own, such as 10 to 10.092 with the first line, and
                           // these must stay silent too because the bridge itself joins them.
                           d.line({10.008f, 0}, {10.092f, 0});
                       },
                       0, 0, 0}),
    [](const testing::TestParamInfo<TypedLimitCase>& i) { return std::string(i.param.name); });

TEST(DrawingCheck, GapWarningStandsBetweenTheEndsWithItsDetail) {
    CheckDrawing d;
    d.line({-9, 0}, {1, 0});
    d.line({1.1f, 0}, {1.1f, 10});
    const auto w = check(d);
    ASSERT_EQ(w.size(), 1u);
    // The marker stands at the mean of the two ends, (1 + 1.1) / 2 = 1.05.
    EXPECT_TRUE(near(w[0].Point, {1.05f, 0}, 1e-6f));
    EXPECT_EQ(w[0].Info, QStringLiteral("Gap 0.1000 mm  endpoints (1.00000, 0.00000)/(1.10000, 0.00000)"));
}

TEST(DrawingCheck, GapJoinedByAShortShapeIsNotReported) {
    CheckDrawing d;
    d.line({-9, 0}, {1, 0});
    d.line({1.1f, 0}, {1.1f, 10});
    d.line({1.005f, 0.003f}, {1.096f, 0}); // its ends within 0.008 of both
    EXPECT_EQ(countOf(check(d), lkGap), 0);
}

TEST(DrawingCheck, GapJoinedTheOtherWayRoundIsNotReportedEither) {
    CheckDrawing d;
    d.line({-9, 0}, {1, 0});
    d.line({1.1f, 0}, {1.1f, 10});
    // Runs from the second line back to the first, so its start matches the later end and its
    // finish the earlier one. Both orientations have to be tried for this to count as a bridge.
    d.line({1.1f, 0}, {1, 0});
    EXPECT_EQ(countOf(check(d), lkGap), 0);
}

TEST(DrawingCheck, ThreeEndsCloseTogetherGiveOneGapWarning) {
    CheckDrawing d;
    d.line({-10, 0}, {0, 0});
    d.line({0.06f, 0}, {10.06f, 0});
    // The three ends are about 0.06 from one another, which makes three small gaps. Their middles,
    // (0.03, 0), (0.015, 0.0275) and (0.045, 0.0275), lie at most about 0.031 apart, within the
    // join distance of 0.05, so only the first gap is kept.
    d.line({0.03f, 0.055f}, {0.03f, 10});
    const auto w = check(d);
    EXPECT_EQ(countOf(w, lkGap), 1);
    EXPECT_EQ(w.size(), 1u);
}

TEST(DrawingCheck, WarningsOfDifferentKindsAtOnePlaceAreAllKept) {
    CheckDrawing d;
    d.line({-10, 0}, {0, 0});
    d.line({0.1f, 0}, {10.1f, 0});
    // The middle is ((-4.95 + 5.05) / 2, 0) = (0.05, 0), and the tilt is atan(0.04 / 10) = 0.23
    // degrees. Warnings merge by place only within one kind, so both must survive.
    d.line({-4.95f, -0.02f}, {5.05f, 0.02f}); // slightly tilted, its middle at the gap's middle
    const auto w = check(d);
    ASSERT_EQ(w.size(), 2u);
    EXPECT_EQ(w[0].Kind, lkAxis);
    EXPECT_EQ(w[1].Kind, lkGap);
    EXPECT_TRUE(near(w[0].Point, w[1].Point, 0.05f));
}

// ---- Overlaps -------------------------------------------------------------------------------

TEST(DrawingCheck, EndsThatMeetAsACrossingGiveAnOverlapWarning) {
    CheckDrawing d;
    d.line({0, 0}, {10.03f, 0});
    // Each line runs 0.03 past the other, so they cross at (10, 0), within 0.05 of an end of both.
    // The ends themselves are only about 0.042 apart, which is why no gap is reported beside the
    // overlap.
    d.line({10, -0.03f}, {10, 10});
    const auto w = check(d);
    ASSERT_EQ(w.size(), 1u);
    EXPECT_EQ(w[0].Kind, lkOverlap);
    EXPECT_TRUE(near(w[0].Point, {10, 0}, 1e-4f));
    EXPECT_TRUE(w[0].Info.startsWith(QStringLiteral("Should connect but judged a crossing (red)  point (10.0000")));
}

TEST(DrawingCheck, EndsThatMeetExactlyGiveNothing) {
    CheckDrawing d;
    d.line({0, 0}, {10, 0});
    d.line({10, 0}, {10, 10});
    // The closing side runs at 45 degrees, so the triangle has no tilted line either.
    d.line({10, 10}, {0, 0});
    EXPECT_TRUE(check(d).empty());
}

// ---- T-junction gaps --------------------------------------------------------------------------

struct TGapCase {
    const char* name;
    TPointF end; // the end of a vertical line running up from it
    // Expected T-junction gaps; the next field holds the expected gaps between ends. A flaw close
    // to the host's end must move from one count to the other and not appear in both.
    int tgaps;
    int gaps;
};

class TJunction : public testing::TestWithParam<TGapCase> {};

TEST_P(TJunction, OnAHorizontalLineFromZeroToTwenty) {
    const TGapCase c = GetParam();
    CheckDrawing d;
    d.line({0, 0}, {20, 0});
    // In the overshooting case the line crosses the host at (10, 0). That is no overlap, because
    // the point is 10 away from the host's ends.
    d.line(c.end, {c.end.X, c.end.Y + 10});
    const auto w = check(d);
    EXPECT_EQ(countOf(w, lkTGap), c.tgaps);
    EXPECT_EQ(countOf(w, lkGap), c.gaps);
}

// In the last row the foot (0.03, 0) is only 0.03 from the host's start, so no T-junction is
// reported. The ends (0.03, 0.1) and (0, 0) are about 0.104 apart, which is a gap between ends.
INSTANTIATE_TEST_SUITE_P(
    Ends, TJunction,
    testing::Values(TGapCase{"short_by_0_1_in_the_middle", {10, 0.1f}, 1, 0},
                    TGapCase{"overshooting_by_0_1", {10, -0.1f}, 1, 0},
                    TGapCase{"on_the_line", {10, 0.03f}, 0, 0}, TGapCase{"too_far", {10, 0.25f}, 0, 0},
                    // The foot lies within 0.05 of the line's end: a gap between ends instead.
                    TGapCase{"near_the_end", {0.03f, 0.1f}, 0, 1}),
    [](const testing::TestParamInfo<TGapCase>& i) { return std::string(i.param.name); });

TEST(DrawingCheck, TJunctionWarningStandsAtTheFoot) {
    CheckDrawing d;
    d.line({0, 0}, {20, 0});
    d.line({10, 0.1f}, {10, 10});
    const auto w = check(d);
    ASSERT_EQ(w.size(), 1u);
    // The marker stands on the host line and not at the loose end, while the text below quotes the
    // loose end.
    EXPECT_TRUE(near(w[0].Point, {10, 0}, 1e-6f));
    EXPECT_EQ(w[0].Info, QStringLiteral("T-junction gap 0.1000 mm  endpoint (10.00000, 0.10000)"));
}

TEST(DrawingCheck, ArcIsATJunctionHostOnlyWithinItsSweep) {
    CheckDrawing d;
    d.arc({0, 0}, 10, 0, 90);
    // The line runs along the radius at 45 degrees and starts 0.1 outside the circle, so its foot
    // is the circle's point at 45 degrees. The shape is kept so that it can be moved outside the
    // sweep afterwards.
    TKV_Path* inside = d.line(CheckDrawing::onCircle({0, 0}, 10.1, 45), CheckDrawing::onCircle({0, 0}, 20, 45));
    auto w = check(d);
    ASSERT_EQ(countOf(w, lkTGap), 1);
    EXPECT_TRUE(near(w[0].Point, CheckDrawing::onCircle({0, 0}, 10, 45), 1e-4f));

    // The same distance from the circle, outside the sweep.
    inside->drawLinePath(CheckDrawing::onCircle({0, 0}, 10.1, 200), CheckDrawing::onCircle({0, 0}, 20, 200));
    // The shape was redrawn in place, so the drawing has to be recalculated and checked again; the
    // earlier list still describes the old position.
    w = check(d);
    EXPECT_EQ(countOf(w, lkTGap), 0);
}

// An elliptic arc (radii 30 and 8, parameter 0 to 180 degrees) hosts a
// T-junction by its own curve: the foot is the curve's nearest point, the
// gap the distance to it (the circle of the mean radius lies millimetres off).
TEST(DrawingCheck, EllipticArcIsATJunctionHostByItsOwnCurve) {
    struct Row {
        const char* name;
        double deg, off;  // the line's end: the curve's point at deg, moved off along the normal
        int tgaps;
    };
    // In the last row the curve's point is about 8 * sin(0.15 degrees) = 0.021 above the arc's
    // start at (30, 0). A foot within 0.05 of an end is refused, although the distance of 0.1
    // would be a gap.
    const Row rows[] = {
        {"0.1 outside", 60, 0.1, 1},   {"0.1 inside", 120, -0.1, 1}, {"on the curve", 60, 0.0, 0},
        {"0.25 outside", 60, 0.25, 0}, {"foot near the start", 0.15, 0.1, 0},
    };
    for (const Row& r : rows) {
        CheckDrawing d;
        d.ellipticArc({0, 0}, 30, 8, 0, 180);
        const double a = r.deg * M_PI / 180.0;
        // The ellipse's normal at parameter a is (cos a / 30, sin a / 8), scaled here to unit
        // length. Moving along it, not along the ray from the centre, keeps the curve's point at a
        // as the nearest one.
        const double nx = std::cos(a) / 30, ny = std::sin(a) / 8, nl = std::hypot(nx, ny);
        const TPointF on = CheckDrawing::onEllipse({0, 0}, 30, 8, r.deg);
        const TPointF end{static_cast<float>(on.X + nx / nl * r.off), static_cast<float>(on.Y + ny / nl * r.off)};
        // The far end always lies 5 outside, so the line that starts 0.1 inside crosses the arc.
        // Its loose end must be reported all the same.
        d.line(end, {static_cast<float>(on.X + nx / nl * 5), static_cast<float>(on.Y + ny / nl * 5)});
        const auto w = check(d);
        ASSERT_EQ(countOf(w, lkTGap), r.tgaps) << r.name;
        // With no warning expected there may be no w[0] to read.
        if (r.tgaps == 0) continue;
        EXPECT_TRUE(near(w[0].Point, on, 1e-3f)) << r.name << ": foot " << w[0].Point.X << ", " << w[0].Point.Y;
        TPointF foot;
        // The query is asked directly as well, with no shape to leave out, and must find the same
        // foot as the list.
        EXPECT_NE(findArcTGapHost(d.Doc, end, nullptr, foot), nullptr) << r.name;
        EXPECT_TRUE(near(foot, on, 1e-3f)) << r.name;
    }
}

TEST(DrawingCheck, CirclesAreNeverTJunctionHosts) {
    CheckDrawing d;
    d.circle({0, 0}, 20);
    d.line({10.1f, 0}, {20, 0});
    EXPECT_EQ(countOf(check(d), lkTGap), 0);
}

// ---- What takes part --------------------------------------------------------------------------

TEST(DrawingCheck, TextsPathsHolesDimensionLinesAndHiddenLayersTakeNoPart) {
    // Each round excludes the bridge, the host and the tilted line for another reason. The other
    // three lines stay in the check throughout.
    for (int variant = 0; variant < 5; ++variant) {
        SCOPED_TRACE(variant);
        CheckDrawing d;
        // Added in every round but used only by the last variant. The third argument makes the
        // layer invisible.
        d.Doc.addLayer(1, QStringLiteral("hidden"), false);
        d.line({-9, 0}, {1, 0});
        d.line({1.1f, 0}, {1.1f, 10});
        TKV_Path* bridge = d.line({1, 0}, {1.1f, 0});       // would join the gap
        TKV_Path* host = d.line({-10, 5}, {10, 5});         // would be a T-junction host
        d.line({0, 4.9f}, {0, 2});                          // ends 0.1 short of the host's middle
        TKV_Path* tilted = d.line({30, 0}, CheckDrawing::onCircle({30, 0}, 20, 0.3));
        for (TKV_Path* s : {bridge, host, tilted}) {
            switch (variant) {
            case 0: s->FShapeType = ShapeTypes::Text; break;
            case 1: s->FShapeType = ShapeTypes::Other; break;
            case 2: s->FShapeType = ShapeTypes::StitchHole; break;
            case 3: s->FIsDimensionLine = true; break;
            default: s->FLayerID = 1; break;
            }
        }
        const auto w = check(d);
        EXPECT_EQ(countOf(w, lkAxis), 0);
        EXPECT_EQ(countOf(w, lkTGap), 0);
        // Counts the same gap in the opposite sense: if the excluded bridge still took part, this
        // would be 0, just as a host or tilted line still taking part would raise the counts
        // above.
        EXPECT_EQ(countOf(w, lkGap), 1) << "the gap is not bridged";
        EXPECT_EQ(w.size(), 1u);
    }
}

TEST(DrawingCheck, AHiddenShortShapeDoesNotBridgeAGap) {
    CheckDrawing d;
    d.Doc.addLayer(1, QStringLiteral("hidden"), false);
    d.line({-9, 0}, {1, 0});
    d.line({1.1f, 0}, {1.1f, 10});
    d.line({1, 0}, {1.1f, 0})->FLayerID = 1;
    EXPECT_EQ(countOf(check(d), lkGap), 1);
}

TEST(DrawingCheck, EmptyDrawingGivesNoWarnings) {
    CheckDrawing d;
    EXPECT_TRUE(check(d).empty());
}

// The flaws are drawn in the reverse of the expected order, so the result shows that the list is
// sorted by kind and not by the order of the shapes. The groups lie about 10 apart and do not
// affect one another.
TEST(DrawingCheck, WarningsComeInKindOrder) {
    CheckDrawing d;
    d.line({0, 0}, {20, 0});
    d.line({10, 0.1f}, {10, 10});            // T-junction gap
    d.line({30, 0}, {40.03f, 0});            // overlap with the next
    d.line({40, -0.03f}, {40, 10});
    d.line({50, 0}, {60, 0});                // gap to the next
    d.line({60.1f, 0}, {60.1f, 10});
    d.line({70, 0}, {90, 0.1f});             // off-axis
    const auto w = check(d);
    ASSERT_EQ(w.size(), 4u);
    EXPECT_EQ(w[0].Kind, lkAxis);
    EXPECT_EQ(w[1].Kind, lkGap);
    EXPECT_EQ(w[2].Kind, lkOverlap);
    EXPECT_EQ(w[3].Kind, lkTGap);
}

// ---- The queries ------------------------------------------------------------------------------

TEST(DrawingCheckQueries, NearestGapEndWinsAndTiesKeepTheFirst) {
    // The ends near (0, 0) lie 0.15, 0.1 and 0.1 away. The first is added earliest yet loses to a
    // nearer one, and the last is equally near but comes later, so it does not replace the one
    // already found.
    CheckDrawing d;
    TKV_Path* s = d.line({0, 0}, {-10, 0});
    TKV_Path* far = d.line({0.15f, 0}, {0.15f, 10});
    TKV_Path* nearer = d.line({0, 0.1f}, {-5, 10});
    TKV_Path* tie = d.line({0, -0.1f}, {-5, -10});
    TKV_Path* other = nullptr;
    TPointF end;
    ASSERT_TRUE(findNearestGapEnd(d.Doc, s, s->FStartPt, other, end));
    EXPECT_EQ(other, nearer);
    EXPECT_TRUE(end.identicalTo(TPointF(0, 0.1f)));
    (void)far;
    (void)tie;
    // The other end of s, at (-10, 0), has no end within gap range, so the query returns false.
    EXPECT_FALSE(findNearestGapEnd(d.Doc, s, s->FEndPt, other, end));
}

TEST(DrawingCheckQueries, LineHostNeedsTheFootInsideAndAwayFromItsEnds) {
    CheckDrawing d;
    TKV_Path* h = d.line({0, 0}, {20, 0});
    TKV_Path* nearer = d.line({0, 5.08f}, {20, 5.08f});
    TPointF foot;
    // The point is 5.2 - 5.08 = 0.12 above the second line but 5.2 above the first, which is out
    // of range.
    EXPECT_EQ(findLineTGapHost(d.Doc, {10, 5.2f}, nullptr, foot), nearer);
    EXPECT_TRUE(near(foot, {10, 5.08f}, 1e-5f));
    EXPECT_EQ(findLineTGapHost(d.Doc, {10, 0.1f}, nullptr, foot), h);
    // The third argument names the shape the end belongs to; without it a shape could be taken as
    // the host of its own end.
    EXPECT_EQ(findLineTGapHost(d.Doc, {10, 0.1f}, h, foot), nullptr) << "the shape itself is no host";
    EXPECT_EQ(findLineTGapHost(d.Doc, {0.04f, 0.1f}, nullptr, foot), nullptr) << "foot near the start";
    // The foot of the perpendicular would be at x = -0.1, before the line begins. The start itself
    // is about 0.14 away, within gap range, but it does not serve as a foot.
    EXPECT_EQ(findLineTGapHost(d.Doc, {-0.1f, 0.1f}, nullptr, foot), nullptr) << "foot before the start";
}

TEST(DrawingCheckQueries, ZeroLengthLinesAndZeroRadiusArcsAreSkipped) {
    CheckDrawing d;
    // A line without length gives no direction to project on; the point asked about lies 0.1 away,
    // a distance that would otherwise count as a gap.
    d.line({5, 5}, {5, 5});
    TKV_Path* a = d.arc({0, 0}, 10, 0, 90);
    // The arc is built with a real radius and loses its size afterwards, so the query meets a
    // shape that is still an arc but has zero width and height.
    a->FWidth = a->FHeight = 0;
    TPointF foot;
    EXPECT_EQ(findLineTGapHost(d.Doc, {5, 5.1f}, nullptr, foot), nullptr);
    EXPECT_EQ(findArcTGapHost(d.Doc, {0, 0}, nullptr, foot), nullptr);
}

TEST(DrawingCheckQueries, EndAtTheArcCentreIsSkipped) {
    CheckDrawing d;
    // With radius 0.1 every point of the arc is 0.1 from the centre, a distance that counts as a
    // gap, yet no one point is nearest. The query must return no host.
    d.arc({0, 0}, 0.1f, 0, 90);
    TPointF foot;
    EXPECT_EQ(findArcTGapHost(d.Doc, {0, 0}, nullptr, foot), nullptr);
}

struct IssueCase {
    const char* name;
    // Selects the branch of the switch in the test. Any number outside 0 to 7 falls to the default
    // branch, so a new scenario needs its own case above it.
    int scenario;
    bool issues;
};

class ShapeHasIssues : public testing::TestWithParam<IssueCase> {};

// The shape asked about is always the last one added.
TEST_P(ShapeHasIssues, Scenario) {
    const IssueCase c = GetParam();
    CheckDrawing d;
    TKV_Path* s = nullptr;
    switch (c.scenario) {
    case 0: // a clean triangle
        d.line({0, 0}, {10, 0});
        d.line({10, 0}, {10, 10});
        s = d.line({10, 10}, {0, 0});
        break;
    case 1: // tilted line
        s = d.line({0, 0}, {20, 0.1f});
        break;
    case 2: // a dot near a line's end
        d.line({0, 0}, {10, 0});
        // The dot's start is 0.1 from the line's end (10, 0), so it is a small gap that counts
        // although a dot is no line, arc or Bezier curve.
        s = d.circle({10.1f, 0}, 0); // a zero circle: its start is the left end of its axis
        s->FShapeType = ShapeTypes::Dot;
        break;
    case 3: // a dot near an arc's end: not the fix's business
        d.arc({0, 0}, 10, 0, 90);
        s = d.circle({10.1f, 0}, 0);
        s->FShapeType = ShapeTypes::Dot;
        break;
    case 4: // two lines overlapping at their ends
        d.line({0, 0}, {10.03f, 0});
        s = d.line({10, -0.03f}, {10, 10});
        break;
    case 5: // a line and an arc overlapping at their ends: only lines count here
        d.arc({0, 0}, 10, 0, 90);
        // Crosses the arc about 0.03 from the arc's start and from its own end, as the two lines
        // of the case before do. This query is narrower than the warning list, whose overlap rule
        // accepts other visible outline shapes too.
        s = d.line({5, 0.03f}, {10.03f, 0.03f});
        break;
    case 6: // an arc end short of a line's middle
        d.line({0, 0}, {20, 0});
        // Starts at 90 degrees and sweeps 180, so it ends at 270 degrees, at (10, 5.1 - 5) = (10,
        // 0.1), which is 0.1 above the line's middle.
        s = d.arc({10, 5.1f}, 5, 90, 180);
        break;
    case 7: // on a hidden layer
        d.Doc.addLayer(1, QStringLiteral("hidden"), false);
        // The same tilted line as in case 1; only the hidden layer makes the answer false.
        s = d.line({0, 0}, {20, 0.1f});
        s->FLayerID = 1;
        break;
    default: // a line end short of an arc's middle
        d.arc({0, 0}, 10, 0, 90);
        s = d.line(CheckDrawing::onCircle({0, 0}, 10.1, 45), CheckDrawing::onCircle({0, 0}, 20, 45));
        break;
    }
    // The query reads the intersections, so they must be brought up to date after the last shape
    // is drawn or changed.
    d.recalc();
    EXPECT_EQ(shapeHasIssues(d.Doc, d.Intersections, s), c.issues);
}

INSTANTIATE_TEST_SUITE_P(Scenarios, ShapeHasIssues,
                         testing::Values(IssueCase{"clean", 0, false}, IssueCase{"tilted_line", 1, true},
                                         IssueCase{"dot_near_line_end", 2, true},
                                         IssueCase{"dot_near_arc_end", 3, false},
                                         IssueCase{"line_line_overlap", 4, true},
                                         IssueCase{"line_arc_overlap", 5, false},
                                         IssueCase{"arc_end_near_line_middle", 6, true},
                                         IssueCase{"hidden_layer", 7, false},
                                         IssueCase{"line_end_near_arc_middle", 8, true}),
                         [](const testing::TestParamInfo<IssueCase>& i) { return std::string(i.param.name); });

TEST(DrawingCheckQueries, PredicatesAndAngle) {
    CheckDrawing d;
    TKV_Path* l = d.line({1, 1}, {0, 0});
    // The angle is signed and follows the drawing direction: from (1, 1) to (0, 0) it is -135
    // degrees, not 45.
    EXPECT_FLOAT_EQ(calcLineAngleDeg(*l), -135.0f);
    EXPECT_TRUE(isLineArcOrBezier(l));
    EXPECT_FALSE(isLineArcOrBezier(nullptr));
    EXPECT_FALSE(isLineArcOrBezier(d.circle({0, 0}, 4)));
    // A circle is a visible outline shape but no line, arc or Bezier curve. It therefore passes
    // the general filter, yet its ends are not looked at for gaps.
    EXPECT_TRUE(isVisibleOutlineShape(d.Doc, d.circle({0, 0}, 4)));
    EXPECT_FALSE(isVisibleOutlineShape(d.Doc, nullptr));
}

// ---- What the window reads ------------------------------------------------------------------

TEST(DrawingCheckDisplay, HintsAndKindNames) {
    const TMultiLang& t = CheckDrawing::texts();
    EXPECT_EQ(lintHintText(lkAxis, t, kEn), QStringLiteral("Nearly horizontal/vertical, but slightly tilted."));
    EXPECT_TRUE(lintHintText(lkGap, t, kEn).startsWith(QStringLiteral("Looks connected")));
    EXPECT_TRUE(lintHintText(lkOverlap, t, kEn).startsWith(QStringLiteral("The endpoints do not meet exactly")));
    EXPECT_TRUE(lintHintText(lkTGap, t, kEn).startsWith(QStringLiteral("An endpoint falls short")));
    // A value outside the four kinds must give an empty hint, and the kind name below falls back
    // to a fixed word.
    EXPECT_TRUE(lintHintText(static_cast<TLintKind>(7), t, kEn).isEmpty());
    EXPECT_EQ(lintKindName(lkGap), QStringLiteral("gap"));
    EXPECT_EQ(lintKindName(lkAxis), QStringLiteral("axis"));
    EXPECT_EQ(lintKindName(lkOverlap), QStringLiteral("overlap"));
    EXPECT_EQ(lintKindName(lkTGap), QStringLiteral("tgap"));
    EXPECT_EQ(lintKindName(static_cast<TLintKind>(-1)), QStringLiteral("unknown"));
}

TEST(DrawingCheckDisplay, InfoIsInTheLanguageAsked) {
    CheckDrawing d;
    d.line({0, 0}, {20, 0.1f});
    d.recalc();
    const auto w = calcLintWarnings(d.Doc, d.Intersections, CheckDrawing::texts(), QStringLiteral("de"));
    ASSERT_EQ(w.size(), 1u);
    // The values are the deviation, then the start and the end of the line. The true deviation is
    // 0.28648 degrees, so the two texts agree because the format rounds it to 0.2865.
    EXPECT_EQ(w[0].Info, CheckDrawing::texts().formatTranslation(QStringLiteral("de"), QStringLiteral("lintInfoAxis"),
                                                                 {0.2865, 0.0, 0.0, 20.0, 0.1}));
}

TEST(DrawingCheckDisplay, BlinkPhaseWrapsAfter100001Ticks) {
    float phase = 0;
    // The phase rises by one a tick through the 100001 values 0 to 100000. A float holds whole
    // numbers of this size exactly, so the exact comparisons below are sound.
    for (int i = 0; i < 100000; ++i) phase = nextLintAnimPhase(phase);
    EXPECT_EQ(phase, 100000.0f);
    phase = nextLintAnimPhase(phase);
    EXPECT_EQ(phase, 0.0f);
    EXPECT_TRUE(areLintMarkersShown(0));
    EXPECT_FALSE(areLintMarkersShown(1));
    EXPECT_TRUE(areLintMarkersShown(2));
}

TEST(DrawingCheckDisplay, HoverPicksTheFirstMarkerWithin14Pixels) {
    const std::vector<TLintWarning> w{{{10, 10}, lkGap, {}}, {{10.5f, 10}, lkAxis, {}}, {{40, 10}, lkTGap, {}}};
    // Scale 4 px/mm, offset (100, 50): the markers stand at (140, 90), (142, 90), (260, 90).
    EXPECT_EQ(findLintWarningAt(w, 4, {100, 50}, 141, 90), 0);
    // The 14 pixels are measured along each axis and not as a straight distance: the second marker
    // is 13 across and 14 down, about 19 in a straight line, and is still hit.
    EXPECT_EQ(findLintWarningAt(w, 4, {100, 50}, 155, 104), 1) << "15 px from the first, 13 from the second";
    // Exactly 14 pixels off on both axes, so the limit itself counts as a hit.
    EXPECT_EQ(findLintWarningAt(w, 4, {100, 50}, 246, 76), 2);
    EXPECT_EQ(findLintWarningAt(w, 4, {100, 50}, 200, 90), -1);
    EXPECT_EQ(findLintWarningAt({}, 4, {100, 50}, 140, 90), -1);
}

// ---- The bucketed check agrees with the plain scan ----------------------------------------
//
// The reference below follows the rules word for word with every pair and
// every line compared, as a drawing of a few hundred shapes still allows.

namespace {

// Runs one pass per kind, in the order axis, gap, overlap, T-junction. The result is later
// compared entry by entry, so the order of the passes and loops is part of the rule.
std::vector<TLintWarning> plainCheck(const TShapeList& doc, const TIntersections& ints) {
    const TMultiLang& t = CheckDrawing::texts();
    std::vector<TLintWarning> out;
    // Drops a warning if one of the same kind is already kept within join distance. The first one
    // found stays, so visiting shapes or ends in another order could keep another point and text.
    auto add = [&](TLintKind k, TPointF p, const QString& info) {
        for (const auto& w : out)
            if (w.Kind == k && isWithinJoinDistance(w.Point, p)) return;
        out.push_back({p, k, info});
    };
    // Adds in double and rounds to single once at the end. The comparison later asks for identical
    // points, so even a difference in the last bit would show.
    auto mid = [](TPointF a, TPointF b) {
        return TPointF(static_cast<float>((double(a.X) + b.X) / 2), static_cast<float>((double(a.Y) + b.Y) / 2));
    };
    auto isLAB = [](const TKV_Path* s) { return isLineArcOrBezier(s); };
    std::vector<TKV_Path*> v;
    for (TKV_Path* s : doc)
        if (isVisibleOutlineShape(doc, s)) v.push_back(s);
    for (TKV_Path* s : v)
        if (s->FShapeType == ShapeTypes::Line && !s->FIsFreeAngle && isNearlyAxisAligned(calcLineAngleDeg(*s)))
            add(lkAxis, mid(s->FStartPt, s->FEndPt),
                t.formatTranslation(kEn, "lintInfoAxis",
                                    {double(calcAxisDeviation(calcLineAngleDeg(*s))), double(s->FStartPt.X),
                                     double(s->FStartPt.Y), double(s->FEndPt.X), double(s->FEndPt.Y)}));
    // Starting j after i visits each pair once and never compares the two ends of one shape with
    // each other.
    for (std::size_t i = 0; i < v.size(); ++i)
        for (std::size_t j = i + 1; j < v.size(); ++j) {
            if (!isLAB(v[i]) || !isLAB(v[j])) continue;
            for (TPointF a : {v[i]->FStartPt, v[i]->FEndPt})
                for (TPointF b : {v[j]->FStartPt, v[j]->FEndPt}) {
                    if (!isSmallGap(a, b)) continue;
                    bool bridged = false;
                    // Any visible outline shape may be the bridge, including one of the two shapes
                    // whose ends are compared, and it is tried in both directions.
                    for (TKV_Path* s : v)
                        if ((double(calcDistance(s->FStartPt, a)) <= 0.008 && double(calcDistance(s->FEndPt, b)) <= 0.008) ||
                            (double(calcDistance(s->FEndPt, a)) <= 0.008 && double(calcDistance(s->FStartPt, b)) <= 0.008))
                            bridged = true;
                    if (!bridged)
                        add(lkGap, mid(a, b),
                            t.formatTranslation(kEn, "lintInfoGap", {double(calcDistance(a, b)), double(a.X), double(a.Y),
                                                                     double(b.X), double(b.Y)}));
                }
        }
    auto nearEnd = [](TPointF p, const TKV_Path* s) {
        return isWithinJoinDistance(p, s->FStartPt) || isWithinJoinDistance(p, s->FEndPt);
    };
    // A crossing counts only if its point is within join distance of an end of both shapes; lines
    // crossing in their middles are intended. The paths are tested for null before they are used.
    for (const TIntersection* r : ints)
        if (r->FIsCrossing && r->FPath1 && r->FPath2 && isVisibleOutlineShape(doc, r->FPath1) &&
            isVisibleOutlineShape(doc, r->FPath2) && nearEnd(r->FPoint, r->FPath1) && nearEnd(r->FPoint, r->FPath2))
            add(lkOverlap, r->FPoint, t.formatTranslation(kEn, "lintInfoOverlap", {double(r->FPoint.X), double(r->FPoint.Y)}));
    for (TKV_Path* s : v) {
        if (!isLAB(s)) continue;
        for (TKV_Path* l : v) {
            if (l == s || l->FShapeType != ShapeTypes::Line) continue;
            for (TPointF e : {s->FStartPt, s->FEndPt}) {
                if (e.X < std::min<double>(l->FStartPt.X, l->FEndPt.X) - 0.2 ||
                    e.X > std::max<double>(l->FStartPt.X, l->FEndPt.X) + 0.2 ||
                    e.Y < std::min<double>(l->FStartPt.Y, l->FEndPt.Y) - 0.2 ||
                    e.Y > std::max<double>(l->FStartPt.Y, l->FEndPt.Y) + 0.2)
                    continue;
                const double dx = double(l->FEndPt.X) - l->FStartPt.X, dy = double(l->FEndPt.Y) - l->FStartPt.Y;
                const double l2 = dx * dx + dy * dy;
                TPointF f = l->FStartPt;
                if (l2 > 0) {
                    // The foot's position along the line, as a fraction held between 0 and 1. For
                    // the end (10, 0.1) and the line (0, 0) to (20, 0) it is 200 / 400 = 0.5,
                    // giving the foot (10, 0). For (-0.1, 0.1) it is -0.005, raised to 0, so the
                    // foot is the start and the next test rejects it.
                    const double tt = std::clamp(((double(e.X) - l->FStartPt.X) * dx + (double(e.Y) - l->FStartPt.Y) * dy) / l2, 0.0, 1.0);
                    f = {static_cast<float>(l->FStartPt.X + tt * dx), static_cast<float>(l->FStartPt.Y + tt * dy)};
                }
                if (isSmallGap(e, f) && !nearEnd(f, l))
                    add(lkTGap, f, t.formatTranslation(kEn, "lintInfoTGap", {double(calcDistance(e, f)), double(e.X), double(e.Y)}));
            }
        }
        // Arc hosts follow all line hosts of the same shape. Where both would mark one place, the
        // line's warning comes first and is the one kept.
        for (TPointF e : {s->FStartPt, s->FEndPt}) {
            TPointF f;
            if (findArcTGapHost(doc, e, s, f))
                add(lkTGap, f, t.formatTranslation(kEn, "lintInfoTGap", {double(calcDistance(e, f)), double(e.X), double(e.Y)}));
        }
    }
    return out;
}

} // namespace

TEST(DrawingCheck, AgreesWithThePlainScanOnAMessyDrawing) {
    // Shapes whose ends are jittered by up to 0.3 round the points of a coarse
    // lattice, so that gaps, T-junctions, overlaps and tilted lines abound.
    CheckDrawing d;
    // The fixed seed gives the same engine output on every run, so a failure can be repeated with
    // the same build.
    std::mt19937 rng(7);
    std::uniform_int_distribution<int> node(0, 6), kind(0, 3);
    std::uniform_real_distribution<float> jitter(-0.3f, 0.3f), tilt(-0.6f, 0.6f);
    // C++ leaves open in which order these calls draw from the generator, and the distributions
    // differ between standard libraries. The drawing may thus vary between toolchains, and the
    // test relies on no exact count.
    auto lattice = [&]() { return TPointF(node(rng) * 10.0f + jitter(rng), node(rng) * 10.0f + jitter(rng)); };
    for (int i = 0; i < 400; ++i) {
        const TPointF a = lattice();
        switch (kind(rng)) {
        case 0: d.line(a, lattice()); break;
        // Lines of length 10 along the four axis directions, tilted by up to 0.6 degrees. Most
        // tilts fall within the half-degree limit and some beyond it, and the far end lands close
        // to a neighbouring lattice point.
        case 1: d.line(a, a + CheckDrawing::onCircle({0, 0}, 10, 90.0 * (i % 4) + tilt(rng))); break;
        case 2: d.arc(a, 5 + jitter(rng), 90.0 * (i % 4), (i % 2 ? 1 : -1) * 135.0); break;
        default: d.bezier(a, a + TPointF(3, 4), a + TPointF(7, 4), a + TPointF(10 + jitter(rng), jitter(rng))); break;
        }
    }
    d.recalc();
    const auto fast = calcLintWarnings(d.Doc, d.Intersections, CheckDrawing::texts(), kEn);
    const auto plain = plainCheck(d.Doc, d.Intersections);
    // Two empty lists would agree as well. This and the next line make sure that there is enough
    // to compare and that every kind occurs.
    ASSERT_GT(plain.size(), 50u) << "the drawing should be full of flaws";
    for (TLintKind k : {lkGap, lkAxis, lkOverlap, lkTGap}) EXPECT_GT(countOf(plain, k), 0) << lintKindName(k).toStdString();
    // Stops the test if the lengths differ, since the loop below indexes both lists with one
    // counter.
    ASSERT_EQ(fast.size(), plain.size());
    for (std::size_t i = 0; i < fast.size(); ++i) {
        SCOPED_TRACE(i);
        EXPECT_EQ(fast[i].Kind, plain[i].Kind);
        // No tolerance is allowed: both ways must keep the same one of several merged warnings and
        // round it alike.
        EXPECT_TRUE(fast[i].Point.identicalTo(plain[i].Point));
        EXPECT_EQ(fast[i].Info, plain[i].Info);
    }
}
