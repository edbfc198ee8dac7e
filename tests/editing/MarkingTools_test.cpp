// Centre lines, distance marks and the ruler's geometry, and the dimension
// lines' construction, without a window.
#include "editing/uDimensionLines.h"
#include "editing/uMarkingTools.h"

#include "EditingFixtures.h"

#include <gtest/gtest.h>

#include <cmath>

using namespace editing_test;

namespace {

// A drawing with the target that the marking functions add to. Instead of filling an undo history,
// it notes the tag of each snapshot asked for, so tests can count them.
struct Target {
    Drawing d;
    std::vector<QString> tags;
    // The result points into this object, and its callbacks capture this, so it may be used only
    // while the Target lives and stays in place.
    TMarkingTarget target() {
        TMarkingTarget t;
        t.Document = &d.doc;
        t.Style = {3, 0xFF00FF00u, 1.5f, TStrokeDash::Solid};
        t.CalcIntersections = [this](TKV_Path& s) { calcIntersectionsOfPath(d.doc, d.list, s); };
        t.SaveSnapshot = [this](const QString& tag) { tags.push_back(tag); };
        return t;
    }
};

void expectNear(TPointF a, TPointF b, float tol = 1e-3f) {
    EXPECT_NEAR(a.X, b.X, tol);
    EXPECT_NEAR(a.Y, b.Y, tol);
}

} // namespace

// ---- Centre lines ----------------------------------------------------------------------------

TEST(CenterLines, DivisionPointsWithAndWithoutEnds) {
    struct Case { int divisions; bool ends; std::vector<float> xs; };
    // Inner points lie at multiples of 100 / divisions, and ends adds the points at 0 and 100. A
    // count of 0 is treated as 1, which leaves just the two ends.
    const Case cases[] = {
        {2, false, {50.0f}},
        {2, true, {0.0f, 50.0f, 100.0f}},
        {4, false, {25.0f, 50.0f, 75.0f}},
        {0, true, {0.0f, 100.0f}},   // at least one part
        {1, false, {}},
    };
    for (const Case& c : cases) {
        const std::vector<TPointF> pts = centerLinePoints({0, 0}, {100, 0}, c.divisions, c.ends);
        ASSERT_EQ(pts.size(), c.xs.size()) << c.divisions << " " << c.ends;
        for (std::size_t i = 0; i < pts.size(); ++i) EXPECT_FLOAT_EQ(pts[i].X, c.xs[i]);
    }
}

TEST(CenterLines, TwoDivisionsWithEdgesMakeThreeLinesInOneSnapshot) {
    Target t;
    const auto made = addCenterLines(t.target(), {0, 0}, {100, 0}, 2, true, false, 40.0f);
    ASSERT_EQ(made.size(), 3u);
    EXPECT_EQ(t.d.doc.count(), 3);
    // Three lines but a single tag: the snapshot belongs to the whole command, so one undo would
    // remove all of them.
    EXPECT_EQ(t.tags, (std::vector<QString>{"L7699"}));
    // One division without its edges has no line to add, and nothing to record.
    Target none;
    EXPECT_TRUE(addCenterLines(none.target(), {0, 0}, {100, 0}, 1, false, false, 40.0f).empty());
    EXPECT_TRUE(none.tags.empty());
    // The lines come in order along the connection, at 0, 50 and 100, so index 1 is the middle
    // one.
    const TKV_Path* mid = made[1];
    EXPECT_EQ(mid->FShapeType, ShapeTypes::Line);
    // The length of 40 is the whole length, half of it on each side of the connection.
    expectNear(mid->FStartPt, {50, 20});
    expectNear(mid->FEndPt, {50, -20});
    EXPECT_EQ(mid->FPalletIndex, 3);
    EXPECT_EQ(mid->FColor, 0xFF00FF00u);
    EXPECT_FALSE(mid->FSelected);
}

TEST(CenterLines, WithoutEdgesOneLineAtTheMidpoint) {
    Target t;
    const auto made = addCenterLines(t.target(), {10, 10}, {10, 50}, 2, false, true, 10.0f);
    ASSERT_EQ(made.size(), 1u);
    // The connection runs vertically from (10, 10) to (10, 50), so its middle is (10, 30).
    expectNear(made[0]->GetCenter(), {10, 30});
    EXPECT_TRUE(made[0]->FSelected);
    EXPECT_EQ(t.tags.size(), 1u);
}

TEST(CenterLines, NearlyHorizontalConnectionGivesAnExactlyVerticalLine) {
    Target t;
    // 0.1 mm over 100 mm: about 0.057 degrees off the axis.
    const auto made = addCenterLines(t.target(), {0, 0}, {100, 0.1f}, 2, false, false, 40.0f);
    ASSERT_EQ(made.size(), 1u);
    // Compared exactly, because the direction has to be set onto the axis. A line strictly across
    // the tilted connection would differ by about 0.04 in X between its ends.
    EXPECT_EQ(made[0]->FStartPt.X, made[0]->FEndPt.X);
}

// ---- Distance marks ------------------------------------------------------------------------

TEST(DistanceMarks, MarkAcrossALineIsPerpendicularCentredAndFreeAngle) {
    Target t;
    TKV_Path* ref = t.d.addWithRecords(line({0, 0}, {100, 0}, 0));
    // The mark's length of 3 is also a whole length, 1.5 on each side of the line.
    TKV_Path* mark = createDistanceMark(t.target(), *ref, {30, 0}, 3.0f);
    ASSERT_NE(mark, nullptr);
    EXPECT_TRUE(mark->FIsFreeAngle);
    EXPECT_NEAR(calcDistance(mark->FStartPt, mark->FEndPt), 3.0f, 1e-4f);
    expectNear(mark->GetCenter(), {30, 0});
    EXPECT_EQ(mark->FStartPt.X, mark->FEndPt.X);
    // The caller is the one to record the undo step, so that a command placing marks decides
    // itself what one step covers.
    EXPECT_TRUE(t.tags.empty()) << "no snapshot of its own";
    EXPECT_GT(t.d.list.count(), 0) << "the mark gets its crossing with the line";
}

TEST(DistanceMarks, NoMarkAwayFromTheShape) {
    Target t;
    TKV_Path* ref = t.d.addWithRecords(line({0, 0}, {100, 0}, 0));
    // The point lies 5 away from the line. The result is null and the document stays as it was, so
    // callers have to check the pointer.
    EXPECT_EQ(createDistanceMark(t.target(), *ref, {30, 5}, 3.0f), nullptr);
    EXPECT_EQ(t.d.doc.count(), 1);
}

TEST(DistanceMarks, TheCrossingNearestTheMouseAlongConnectedShapes) {
    Target t;
    TKV_Path* a = t.d.addWithRecords(line({0, 0}, {100, 0}, 0));
    TKV_Path* b = t.d.addWithRecords(line({100, 0}, {100, 100}, 0));
    TPointF p;
    TKV_Path* s = nullptr;
    // The point sought lies at the given distance from the start, on the shape or one connected to
    // it. Around (0, 0) only (30, 0) is on the line, and the shape it lies on is handed back too.
    ASSERT_TRUE(findDistanceMarkPoint(t.d.list, {a}, {0, 0}, 30.0f, {50, 0}, p, s));
    expectNear(p, {30, 0}, 1e-2f);
    EXPECT_EQ(s, a);
    // Beyond the corner the connected line is reached.
    ASSERT_TRUE(findDistanceMarkPoint(t.d.list, {a}, {60, 0}, 50.0f, {100, 100}, p, s));
    // Two points are 50 away from (60, 0): (10, 0) on the first line and (100, 30) on the second,
    // as 40 across and 30 up make 50. The mouse at (100, 100) is nearer to the second. Only the
    // first line is passed in; the other is found through their shared corner.
    EXPECT_EQ(s, b);
    EXPECT_NEAR(calcDistance(p, {60, 0}), 50.0f, 1e-2f);
    // Longer than the outline reaches: nothing.
    EXPECT_FALSE(findDistanceMarkPoint(t.d.list, {a}, {0, 0}, 500.0f, {50, 0}, p, s));
}

TEST(DistanceMarks, ContinuousMarksWalkAlongTheOutline) {
    Target t;
    TKV_Path* a = t.d.addWithRecords(line({0, 0}, {100, 0}, 0));
    TPointF start{0, 0};
    for (int i = 1; i <= 3; ++i) {
        TPointF p;
        TKV_Path* s = nullptr;
        // From (10, 0) both (0, 0) and (20, 0) are 10 away. The mouse at the far end of the line
        // selects the one ahead, so the marks do not walk back.
        ASSERT_TRUE(findDistanceMarkPoint(t.d.list, {a}, start, 10.0f, {100, 0}, p, s));
        expectNear(p, {10.0f * float(i), 0}, 1e-2f);
        ASSERT_NE(createDistanceMark(t.target(), *s, p, 3.0f), nullptr);
        // The next distance is measured from the point just marked, which gives marks at 10, 20
        // and 30.
        start = p;
    }
    EXPECT_EQ(t.d.doc.count(), 4);
}

// ---- Ruler ----------------------------------------------------------------------------------

TEST(RulerGeometry, DrawnLength) {
    EXPECT_FLOAT_EQ(rulerDrawnLength(40.0f), 150.0f);
    // The ruler always reaches past the measured length: 150 is already a multiple of ten, yet it
    // goes on to 160. Short lengths such as 40 get the least length of 150.
    EXPECT_FLOAT_EQ(rulerDrawnLength(150.0f), 160.0f);
    EXPECT_FLOAT_EQ(rulerDrawnLength(163.2f), 170.0f);
}

TEST(RulerGeometry, AngleAndShiftConstraint) {
    EXPECT_FLOAT_EQ(rulerAngle({0, 5}), 90.0f);
    // Angles run from 0 to 360, so straight down the Y axis is 270 and not -90.
    EXPECT_FLOAT_EQ(rulerAngle({0, -5}), 270.0f);
    EXPECT_NEAR(rulerAngle({1, 1}), 45.0f, 1e-4f);
    // The constraint keeps the larger component and drops the other, so the end is (30, 0), not a
    // point at the mouse's distance of about 31.6. It also wins over the snap point (7, 7), which
    // counts only without the constraint.
    const TPointF e = rulerEndPoint({0, 0}, {30, 10}, true, true, {7, 7});
    expectNear(e, {30, 0});
    EXPECT_FLOAT_EQ(calcDistance({0, 0}, e), 30.0f);
    expectNear(rulerEndPoint({0, 0}, {30, 10}, false, true, {7, 7}), {7, 7});
    expectNear(rulerEndPoint({0, 0}, {30, 10}, false, false, {7, 7}), {30, 10});
}

TEST(RulerGeometry, TickLengthsInPixelsWhateverTheZoom) {
    for (float scale : {1.0f, 3.0f, 12.5f}) {
        const TPathData ticks = rulerTickOutline(150.0f, 1.0f, 10, 5, scale);
        // A length of 150 with a tick at each unit has 151 ticks, both ends included, with two
        // points each.
        ASSERT_EQ(ticks.count(), 2 * 151);
        // Point 2k is the foot of tick k and 2k + 1 its tip, on the negative Y side. Multiplied by
        // the scale, the length is in pixels; at scale 3 a tick of 36 pixels is 12 units long.
        auto pixels = [&](int k) { return -ticks.point(2 * k + 1).Y * scale; };
        EXPECT_NEAR(pixels(0), 36.0f, 1e-3f);
        // Tick 10 matches both intervals, 10 and 5, and the longer length has to win.
        EXPECT_NEAR(pixels(10), 36.0f, 1e-3f);
        EXPECT_NEAR(pixels(5), 18.0f, 1e-3f);
        EXPECT_NEAR(pixels(15), 18.0f, 1e-3f);
        EXPECT_NEAR(pixels(7), 9.0f, 1e-3f);
        EXPECT_FLOAT_EQ(ticks.point(2 * 7).X, 7.0f);
    }
    // Intervals of 0 never match: only short ticks.
    const TPathData plain = rulerTickOutline(150.0f, 10.0f, 0, 0, 1.0f);
    EXPECT_NEAR(-plain.point(1).Y, 9.0f, 1e-4f);
}

TEST(RulerGeometry, TicksAlongABezierKeepTheirSpacing) {
    TKV_Path b(0, 0xFFFFFFFFu, 1.0f, TStrokeDash::Solid, 1);
    b.drawBezierPath({0, 0}, {10, 20}, {30, 20}, {40, 0});
    const std::vector<TPointF> pts = ticksAlongShapePoints(b, 0.5f);
    ASSERT_GE(pts.size(), 3u);
    expectNear(pts.front(), {0, 0});
    expectNear(pts.back(), {40, 0});
    // The gap before the last point is not checked: the list ends with the curve's end point,
    // which may lie closer than the spacing.
    for (std::size_t i = 1; i + 1 < pts.size(); ++i) EXPECT_GE(calcDistance(pts[i], pts[i - 1]), 0.5f);
}

TEST(RulerGeometry, TicksCrossAStraightCurveByTheHalfLengthEachSide) {
    TKV_Path b(0, 0xFFFFFFFFu, 1.0f, TStrokeDash::Solid, 1);
    // Control points spaced evenly on the X axis make the curve a straight line, so the direction
    // across it is known to be vertical everywhere.
    b.drawBezierPath({0, 0}, {1, 0}, {2, 0}, {3, 0});
    const std::vector<TPointF> pts = ticksAlongShapePoints(b, 0.5f);
    ASSERT_GE(pts.size(), 4u);
    for (TPointF p : pts) {
        TPointF from, to, d;
        // The function takes the whole length, so a half length of 2 is passed doubled and the
        // ends lie 4 apart.
        ASSERT_TRUE(distanceMarkEnds(b, p, 2.0f * 2.0f, from, to, d));
        expectNear((from + to) / 2.0f, p);
        EXPECT_NEAR(from.X, to.X, 1e-4f) << "across the curve";
        EXPECT_NEAR(std::fabs(from.Y - to.Y), 4.0f, 1e-4f);
    }
}

// ---- Dimension lines ------------------------------------------------------------------------

namespace {

// Hands out ids by counting up the caller's variable. It holds a reference, so that variable has
// to outlive the function; tests can also see from it in which order ids were taken.
std::function<int()> counter(int& next) {
    return [&next] { return next++; };
}

// Picks the straight lines out of the pieces in their order and leaves out the text. The pointers
// are borrowed: the pieces keep ownership and must live longer than the result.
std::vector<const TKV_Path*> linesOf(const std::vector<std::unique_ptr<TKV_Path>>& pieces) {
    std::vector<const TKV_Path*> lines;
    for (const auto& p : pieces)
        if (p->FShapeType == ShapeTypes::Line) lines.push_back(p.get());
    return lines;
}

} // namespace

TEST(DimensionLines, TextOfTheMeasuredLength) {
    TLengthFormatSettings mm;
    EXPECT_EQ(dimensionText(12.6f, mm, 0), QStringLiteral("13 mm"));
    EXPECT_EQ(dimensionText(12.64f, mm, 1), QStringLiteral("12.6 mm"));
    TLengthFormatSettings in = TLengthFormatSettings::Default(umIN);
    in.InchDisplayMode = idmDecimal;
    // 50.8 mm are 50.8 / 25.4 = 2 inches. Only the start and the end of the text are checked, so
    // the number of decimals stays open.
    const QString inch = dimensionText(50.8f, in, 0);
    EXPECT_TRUE(inch.startsWith(QStringLiteral("2"))) << inch.toStdString();
    EXPECT_TRUE(inch.endsWith(QStringLiteral("in"))) << inch.toStdString();
}

TEST(DimensionLines, ThirdClickOnTheMeasuredLineGivesAEqualP0AndBEqualP1) {
    TDimensionSettings s;
    int next = 10;
    // The third point gives the distance of the dimension line from the measured one. Here it is
    // zero, so the dimension line lies on the points themselves.
    const auto pieces = buildLinearDimension(s, {0, 0}, {100, 0}, {40, 0}, true, counter(next));
    ASSERT_FALSE(pieces.empty());
    EXPECT_EQ(pieces.front()->FShapeType, ShapeTypes::Text);
    EXPECT_EQ(pieces.front()->FText, QStringLiteral("100.0 mm"));
    const auto lines = linesOf(pieces);
    // The extension lines are still made although they have no distance to bridge, so the number
    // of pieces does not depend on where the third click falls.
    ASSERT_EQ(lines.size(), 4u) << "two dimension lines and two extension lines";
    expectNear(lines[0]->FEndPt, {0, 0});
    expectNear(lines[1]->FEndPt, {100, 0});
    for (const auto& p : pieces) EXPECT_TRUE(p->FIsDimensionLine);
}

TEST(DimensionLines, LinesShareOneGroupTakenAfterTheText) {
    TDimensionSettings s;
    s.Dash = TStrokeDash::Dash;
    int next = 10;
    const auto pieces = buildLinearDimension(s, {0, 0}, {100, 0}, {50, 20}, true, counter(next));
    const TKV_Path& text = *pieces.front();
    // The text takes the first id, 10. The group takes 11 from the same counter, so it cannot
    // equal the id of a piece, and the lines take the ids after it.
    EXPECT_EQ(text.FID, 10);
    EXPECT_EQ(text.FGroupID, 0);
    // The dash setting is for the lines only; the text stays solid.
    EXPECT_EQ(text.FDash, TStrokeDash::Solid);
    const auto lines = linesOf(pieces);
    ASSERT_EQ(lines.size(), 4u);
    for (const TKV_Path* l : lines) {
        EXPECT_EQ(l->FGroupID, 11);
        EXPECT_GT(l->FID, 11);
        EXPECT_EQ(l->FDash, TStrokeDash::Dash);
    }
    // Arrows at the outer ends A = (0, 20) and B = (100, 20); the extension lines start a gap off the points.
    expectNear(lines[0]->FEndPt, {0, 20});
    EXPECT_TRUE(lines[0]->FShowArrowEd);
    expectNear(lines[1]->FEndPt, {100, 20});
    // Measured from P0 = (0, 0) towards A = (0, 20), the default gap of 0.5 keeps the extension
    // line off the measured shape.
    expectNear(lines[2]->FStartPt, {0, 0.5f});
    expectNear(lines[3]->FEndPt, {100, 20});
    expectNear(text.FCenter, {50, 20}, 1e-2f);
}

TEST(DimensionLines, ReversedTextTurnsOnlyTheText) {
    TDimensionSettings s;
    // Two counters that start alike, so the setting is the only difference between the two
    // results.
    int n1 = 1, n2 = 1;
    const auto plain = buildLinearDimension(s, {0, 0}, {100, 0}, {50, 20}, true, counter(n1));
    s.TextReverse = true;
    const auto reversed = buildLinearDimension(s, {0, 0}, {100, 0}, {50, 20}, true, counter(n2));
    EXPECT_NEAR(plain.front()->FRotation, 0.0f, 1e-3f);
    EXPECT_NEAR(reversed.front()->FRotation, 180.0f, 1e-3f);
    const auto a = linesOf(plain), b = linesOf(reversed);
    ASSERT_EQ(a.size(), b.size());
    for (std::size_t i = 0; i < a.size(); ++i) {
        expectNear(a[i]->FStartPt, b[i]->FStartPt);
        expectNear(a[i]->FEndPt, b[i]->FEndPt);
        EXPECT_EQ(a[i]->FShowArrowEd, b[i]->FShowArrowEd);
    }
}

TEST(DimensionLines, SingleLineAndArrowOnly) {
    TDimensionSettings s;
    s.SingleLine = true;
    s.ArrowOnly = true;
    int next = 1;
    const auto pieces = buildLinearDimension(s, {0, 0}, {100, 0}, {50, 20}, true, counter(next));
    const auto lines = linesOf(pieces);
    // SingleLine makes one line with an arrow at each end instead of two halves, and ArrowOnly
    // leaves out the two extension lines.
    ASSERT_EQ(lines.size(), 1u);
    EXPECT_TRUE(lines[0]->FShowArrowSt);
    EXPECT_TRUE(lines[0]->FShowArrowEd);
    // The text sits one text height beyond the line, away from the points.
    EXPECT_GT(pieces.front()->FCenter.Y, 20.0f);
    s.TextInside = true;
    const auto inside = buildLinearDimension(s, {0, 0}, {100, 0}, {50, 20}, true, counter(next));
    // TextInside moves the text to the other side of the line at Y = 20, towards the measured
    // points.
    EXPECT_LT(inside.front()->FCenter.Y, 20.0f);
}

TEST(DimensionLines, BeforeTheSecondClickNoExtensionLines) {
    TDimensionSettings s;
    int next = 1;
    const auto pieces = buildLinearDimension(s, {0, 0}, {60, 0}, {30, 30}, false, counter(next));
    // Until the second point is fixed only the two halves of the dimension line are shown; the
    // fourth argument tells the builder which state it is in.
    EXPECT_EQ(linesOf(pieces).size(), 2u);
}

TEST(DimensionLines, RadiusDimension) {
    TDimensionSettings s;
    s.GapMm = 1.0f;
    int next = 1;
    const auto pieces = buildRadiusDimension(s, {0, 0}, {20, 0}, 12.5f, counter(next));
    ASSERT_EQ(pieces.size(), 2u);
    EXPECT_EQ(pieces[0]->FText, QStringLiteral("R=12.5 mm"));
    expectNear(pieces[0]->FCenter, {20, 0}, 1e-2f);
    const TKV_Path& leader = *pieces[1];
    expectNear(leader.FStartPt, {2, 0});
    // The leader starts 2 from the centre point and covers 85 % of the remaining 18, so it ends at
    // 17.3, short of the text centred at 20.
    expectNear(leader.FEndPt, {2 + 18 * 0.85f, 0});
    EXPECT_TRUE(leader.FShowArrowSt);
    EXPECT_EQ(leader.FDash, TStrokeDash::Solid);
}

TEST(DimensionLines, FirstClickOnAnArcEndStartsALinearDimension) {
    TKV_Path arc(0, 0xFFFFFFFFu, 1.0f, TStrokeDash::Solid, 1);
    arc.drawArcPath({0, 0}, {10, 10}, {10, 0}, {0, 10}, 90.0f);
    // The end points are set to exact values, so that the first two checks hit them without
    // rounding.
    arc.FStartPt = {10, 0};
    arc.FEndPt = {0, 10};
    EXPECT_FALSE(startsRadiusDimension(&arc, {10, 0}));
    EXPECT_FALSE(startsRadiusDimension(&arc, {0, 10}));
    // At 45 degrees on the arc and far from both ends, so here a radius is meant. At an end the
    // user more likely measures between points, and with no shape under the mouse there is no
    // radius to measure.
    EXPECT_TRUE(startsRadiusDimension(&arc, {7.07f, 7.07f}));
    EXPECT_FALSE(startsRadiusDimension(nullptr, {1, 1}));
}
