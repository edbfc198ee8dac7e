// Closing an outline by trimming: overhangs cut back to their crossing (lines,
// arcs, curves), small gaps bridged at their midpoint, the last opening closed
// by a new line, the connected set of one style, and the closed loop within a list.
#include "geometry/uTrimToClose.h"

#include "geometry/CheckDrawing.h"

#include <gtest/gtest.h>

namespace {

const QString kEn = QStringLiteral("en");

// Closing lines are handed over through a vector of owners. Without one from the caller they land
// in the local vector and are destroyed on return, so a test that wants to look at a closing line
// must pass its own. The conditional picks between two lvalues and therefore binds to the chosen
// vector itself, not to a copy.
bool closeList(CheckDrawing& d, std::vector<TKV_Path*> list, std::vector<std::unique_ptr<TKV_Path>>* created = nullptr) {
    std::vector<std::unique_ptr<TKV_Path>> local;
    return closeOutlineByTrimming(list, d.Doc, created ? *created : local);
}

} // namespace

// ---- The whole command ------------------------------------------------------------------------

TEST(TrimToClose, RectangleWithOvershootingCornersIsCutBackAndClosed) {
    // The sides of a 20 by 10 rectangle, each running 2 past both of its corners and drawn so that
    // the end of one side meets the start of the next.
    CheckDrawing d;
    TKV_Path* bottom = d.line({-2, 0}, {22, 0});
    TKV_Path* right = d.line({20, -2}, {20, 12});
    TKV_Path* top = d.line({22, 10}, {-2, 10});
    TKV_Path* left = d.line({0, 12}, {0, -2});
    // The records must exist before the call, since the connected set is gathered by following
    // them from the clicked shape.
    d.recalc();
    const TTrimToCloseResult r = trimToClose(d.Doc, d.Intersections, top);
    EXPECT_TRUE(r.Ran);
    EXPECT_TRUE(r.Changed);
    EXPECT_TRUE(r.Closed);
    EXPECT_EQ(d.Doc.count(), 4);
    // The sides are shortened in place: the pointers taken before the call still lead to the same
    // lines, and each keeps its direction.
    EXPECT_TRUE(near(bottom->FStartPt, {0, 0}, 1e-5f));
    EXPECT_TRUE(near(bottom->FEndPt, {20, 0}, 1e-5f));
    EXPECT_TRUE(near(right->FStartPt, {20, 0}, 1e-5f));
    EXPECT_TRUE(near(right->FEndPt, {20, 10}, 1e-5f));
    EXPECT_TRUE(near(top->FStartPt, {20, 10}, 1e-5f));
    EXPECT_TRUE(near(top->FEndPt, {0, 10}, 1e-5f));
    EXPECT_TRUE(near(left->FStartPt, {0, 10}, 1e-5f));
    EXPECT_TRUE(near(left->FEndPt, {0, 0}, 1e-5f));
    EXPECT_EQ(trimToCloseStatusText(r.Closed, CheckDrawing::texts(), kEn),
              QStringLiteral("Tidied up the lines into a closed shape."));
    // Every corner is a connection now, not a crossing.
    for (const TIntersection* rec : d.Intersections) EXPECT_FALSE(rec->FIsCrossing);
    // One record for each corner, so no old crossing is left beside the connection that took its
    // place.
    EXPECT_EQ(d.Intersections.count(), 4);
}

// The free ends (0, 10) and (5, 10) are 5 apart, far beyond the 0.3 that is bridged by moving
// ends, so a line has to be added.
TEST(TrimToClose, OpeningBetweenTwoFreeEndsIsClosedByANewLineInTheFirstShapesStyle) {
    CheckDrawing d;
    d.Doc.addLayer(1, QStringLiteral("one"), true);
    TKV_Path* a = d.line({0, 10}, {0, 0}, 3);
    TKV_Path* b = d.line({0, 0}, {5, 0}, 3);
    TKV_Path* c = d.line({5, 0}, {5, 10}, 3);
    for (TKV_Path* s : {a, b, c}) s->FLayerID = 1;
    // Only the first line gets these values, and b is the one passed to the call, so the checks
    // below show that the style comes from the first shape of the set and not from the clicked
    // one. The lines still belong together with different colours, thicknesses and dashes because
    // they share palette index 3.
    a->FGroupID = 7;
    a->FColor = 0xFF112233u;
    a->FThickness = 2.5f;
    a->FDash = TStrokeDash::Dash;
    d.recalc();
    // Read before the call, because adding the closing line moves the counter on.
    const int nextId = d.Doc.FLastID + 1;
    const TTrimToCloseResult r = trimToClose(d.Doc, d.Intersections, b);
    EXPECT_TRUE(r.Closed);
    EXPECT_TRUE(r.Changed) << "a closing line was added";
    ASSERT_EQ(d.Doc.count(), 4);
    TKV_Path* closing = d.Doc[3];
    EXPECT_EQ(closing->FShapeType, ShapeTypes::Line);
    // The ends are compared bit for bit: the closing line takes over the free ends as they are, so
    // no rounding gap can open at the joints.
    EXPECT_TRUE(closing->FStartPt.identicalTo(TPointF(0, 10)));
    EXPECT_TRUE(closing->FEndPt.identicalTo(TPointF(5, 10)));
    EXPECT_EQ(closing->FID, nextId);
    EXPECT_EQ(closing->FPalletIndex, 3);
    EXPECT_EQ(closing->FColor, 0xFF112233u);
    EXPECT_EQ(closing->FThickness, 2.5f);
    EXPECT_EQ(closing->FDash, TStrokeDash::Dash);
    EXPECT_EQ(closing->FLayerID, 1);
    EXPECT_EQ(closing->FGroupID, 7);
    // The new line has its records like every other shape of the set.
    int closingRecords = 0;
    for (const TIntersection* rec : d.Intersections)
        if (rec->FPath1 == closing || rec->FPath2 == closing) ++closingRecords;
    // One record at each end, where the line meets a and c.
    EXPECT_EQ(closingRecords, 2);
}

// Closed and Changed are independent: an outline that was closed from the start reports success
// although no shape was touched.
TEST(TrimToClose, ClosedOutlineChangesNothingAndSaysSo) {
    CheckDrawing d;
    TKV_Path* a = d.line({0, 0}, {10, 0});
    d.line({10, 0}, {10, 10});
    d.line({10, 10}, {0, 0});
    d.recalc();
    const TTrimToCloseResult r = trimToClose(d.Doc, d.Intersections, a);
    EXPECT_TRUE(r.Ran);
    EXPECT_FALSE(r.Changed) << "nothing for the window to record";
    EXPECT_TRUE(r.Closed);
    EXPECT_EQ(d.Doc.count(), 3);
    EXPECT_TRUE(a->FEndPt.identicalTo(TPointF(10, 0)));
}

// Ran tells a refusal from an attempt that failed: it is false for a circle and for no shape at
// all, but true for an outline that could not be closed.
TEST(TrimToClose, NothingForShapesOtherThanLinesArcsAndCurves) {
    CheckDrawing d;
    TKV_Path* c = d.circle({0, 0}, 10);
    d.recalc();
    EXPECT_FALSE(trimToClose(d.Doc, d.Intersections, c).Ran);
    EXPECT_FALSE(trimToClose(d.Doc, d.Intersections, nullptr).Ran);
}

// The closing line would run along y = 10 from x = 0 to 5. The sides of the peak pass that height
// at x = 2.5 * 10 / 12 = 2.08 and at 2.92, so it would cross both, and no line is added.
TEST(TrimToClose, GapCrossedByALineOfTheSetIsNotClosed) {
    CheckDrawing d;
    TKV_Path* a = d.line({0, 10}, {0, 0});
    d.line({0, 0}, {5, 0});
    d.line({5, 0}, {5, 10});
    // A peak over the opening whose ends meet the corners: no free ends of its own.
    d.line({0, 0}, {2.5f, 12});
    d.line({2.5f, 12}, {5, 0});
    d.recalc();
    const TTrimToCloseResult r = trimToClose(d.Doc, d.Intersections, a);
    EXPECT_TRUE(r.Ran);
    EXPECT_FALSE(r.Closed);
    EXPECT_EQ(d.Doc.count(), 5);
    EXPECT_EQ(trimToCloseStatusText(r.Closed, CheckDrawing::texts(), kEn),
              QStringLiteral("Trimmed the overhangs (could not form a closed shape)."));
}

// ---- closeOutlineByTrimming on a list ------------------------------------------------------------

TEST(CloseOutlineByTrimming, OverhangIsNotCutWhenItsCrossingLiesNearTheOtherEnd) {
    // Cutting the loose end of s back from (0, -2) to the crossing at (0, 0) would leave a stub
    // 0.15 long, so both ends of s stay. Only s is checked: t and h start 0.15 apart at x = -5,
    // which is a gap of the size that gets bridged.
    CheckDrawing d;
    TKV_Path* s = d.line({0, 0.15f}, {0, -2});   // crosses h 0.15 from its start
    TKV_Path* t = d.line({-5, 0.15f}, {0, 0.15f}); // joins s's start
    TKV_Path* h = d.line({-5, 0}, {5, 0});
    closeList(d, {s, t, h});
    EXPECT_TRUE(s->FEndPt.identicalTo(TPointF(0, -2)));
    EXPECT_TRUE(s->FStartPt.identicalTo(TPointF(0, 0.15f)));
}

TEST(CloseOutlineByTrimming, FreeEndsAQuarterApartMeetHalfway) {
    CheckDrawing d;
    TKV_Path* a = d.line({0, 0}, {10, 0});
    TKV_Path* b = d.line({10.25f, 0}, {10.25f, 10});
    closeList(d, {a, b});
    // The gap of 0.25 is halved: 10 + 0.125. Both ends must receive the very same point, which the
    // next check compares exactly.
    EXPECT_TRUE(near(a->FEndPt, {10.125f, 0}, 1e-6f));
    EXPECT_TRUE(a->FEndPt.identicalTo(b->FStartPt));
    EXPECT_TRUE(a->FStartPt.identicalTo(TPointF(0, 0))) << "an end without a crossing is not cut";
}

// The two ends lie on y = 0 with second - first between them, and moved holds for both ends at
// once: a gap is either closed from both sides or left alone.
struct BridgeCase {
    const char* name;
    float first;  // a ends at (first, 0)
    float second; // b starts at (second, 0)
    bool moved;
};

class BridgeGap : public testing::TestWithParam<BridgeCase> {};

// In single precision 5.1f - 5 = 0.0999999 lies within 0.1, so those ends
// count as joined already; 10.3f - 10 = 0.3000002 would lie beyond 0.3.
TEST_P(BridgeGap, OnlyGapsAboveATenthUpToThreeTenthsAreBridged) {
    const BridgeCase c = GetParam();
    CheckDrawing d;
    TKV_Path* a = d.line({c.first - 10, 0}, {c.first, 0});
    TKV_Path* b = d.line({c.second, 0}, {c.second, 10});
    std::vector<std::unique_ptr<TKV_Path>> created;
    closeList(d, {a, b}, &created);
    // The comparison is exact, so even the smallest shift of an end counts as moved.
    EXPECT_EQ(!a->FEndPt.identicalTo(TPointF(c.first, 0)), c.moved);
    EXPECT_EQ(!b->FStartPt.identicalTo(TPointF(c.second, 0)), c.moved);
}

// GoogleTest accepts only letters, digits and underscores in the names of parameterised tests,
// hence gap_0_2 for a gap of 0.2.
INSTANTIATE_TEST_SUITE_P(Gaps, BridgeGap,
                         testing::Values(BridgeCase{"joined_0_1", 5, 5.1f, false},
                                         BridgeCase{"gap_0_2", 10, 10.2f, true},
                                         BridgeCase{"gap_0_29", 10, 10.29f, true},
                                         BridgeCase{"gap_0_31", 10, 10.31f, false}),
                         [](const testing::TestParamInfo<BridgeCase>& i) { return std::string(i.param.name); });

// A closing line needs exactly two free ends. Here there are three, the nearest pair 10 apart, so
// there is neither a gap to bridge nor one clear pair to join.
TEST(CloseOutlineByTrimming, ThreeFreeEndsGetNoClosingLine) {
    CheckDrawing d;
    // Three lines from one point: their far ends are free, far apart.
    TKV_Path* a = d.line({0, 0}, {-5, 5});
    TKV_Path* b = d.line({0, 0}, {5, 5});
    TKV_Path* c = d.line({0, 0}, {0, -7});
    std::vector<std::unique_ptr<TKV_Path>> created;
    EXPECT_FALSE(closeList(d, {a, b, c}, &created));
    EXPECT_TRUE(created.empty());
}

TEST(CloseOutlineByTrimming, ArcOverhangIsCutBackAlongTheArc) {
    CheckDrawing d;
    TKV_Path* l1 = d.line({0, 0}, {10, 0});
    TKV_Path* l2 = d.line({10, 0}, {10, 10});
    TKV_Path* l3 = d.line({0, 10}, {0, 0});
    // A circle through (10, 10) and (0, 10) about (5, 9), running 10 degrees past (0, 10).
    const TPointF c{5, 9};
    // From (5, 9) to (10, 10) is 5 across and 1 up, so the radius is sqrt(25 + 1) and a0 is about
    // 11.31 degrees. The arc ends at 190 degrees while (0, 10) lies at 180 - a0 = 168.69, and the
    // cut has to leave a sweep of 180 - 2 * a0 = 157.38. The circle meets x = 0 again only at
    // 191.31, so the arc crosses the left line once.
    const double r = std::sqrt(26.0);
    const double a0 = std::atan2(1.0, 5.0) * 180.0 / M_PI;
    TKV_Path* arc = d.arc(c, static_cast<float>(r), a0, 190.0 - a0);
    ASSERT_TRUE(near(arc->FStartPt, {10, 10}, 1e-5f));
    std::vector<std::unique_ptr<TKV_Path>> created;
    EXPECT_TRUE(closeList(d, {l1, l2, l3, arc}, &created));
    EXPECT_TRUE(created.empty());
    EXPECT_TRUE(near(arc->FEndPt, {0, 10}, 1e-3f));
    EXPECT_TRUE(near(arc->FStartPt, {10, 10}, 1e-5f));
    EXPECT_NEAR(arc->FSweepAngle, 180.0 - 2 * a0, 0.01);
    // For an arc FWidth holds the radius, not the diameter; the cut shortens the sweep and must
    // leave the circle itself alone.
    EXPECT_NEAR(arc->FWidth, r, 1e-5);
}

TEST(CloseOutlineByTrimming, BezierOverhangsAreCutBackToTheCrossingAndKeepTheirCourse) {
    // The curve passes x = 0 at about (0, 10.4) and ends at (-1, 9), while the left line starts
    // above it at (0, 12). Both overshoot the same crossing, so both have to be cut.
    CheckDrawing d;
    TKV_Path* l1 = d.line({0, 0}, {10, 0});
    TKV_Path* l2 = d.line({10, 0}, {10, 10});
    TKV_Path* l3 = d.line({0, 12}, {0, 0});
    TKV_Path* b = d.bezier({10, 10}, {7, 14}, {2, 14}, {-1, 9});
    // Copied before the call, because b itself is cut and its old course would be lost for the
    // comparison below.
    auto original = b->createCopy();
    EXPECT_TRUE(closeList(d, {l1, l2, l3, b}));
    // Both the curve and the left line end where they crossed.
    EXPECT_NEAR(b->FEndPt.X, 0.0, 0.01);
    // The tolerance of 0.1 is the distance up to which two ends count as joined.
    EXPECT_TRUE(near(l3->FStartPt, b->FEndPt, 0.1f));
    EXPECT_TRUE(b->FStartPt.identicalTo(TPointF(10, 10)));
    // The cut curve follows the original: 100 points of it lie on the old one
    // (within the 0.0001 parameter step of the nearest-point search).
    for (int i = 0; i <= 100; ++i) {
        const TPointF p = b->calcShapeBezierPoint(i / 100.0f);
        TPointF q;
        original->findNearestBezierT(p, q);
        EXPECT_LT(calcDistance(p, q), 0.005f) << i;
    }
}

// ---- The connected set and the closed loop -------------------------------------------------------

TEST(CollectConnectedSameStyleShapes, FollowsRecordsWithinOneStyleOnVisibleLayers) {
    // The set grows through joints and crossings alike: b shares the end (10, 0) with a, and c
    // crosses a at (5, 0).
    CheckDrawing d;
    d.Doc.addLayer(1, QStringLiteral("hidden"), false);
    TKV_Path* a = d.line({0, 0}, {10, 0});
    TKV_Path* b = d.line({10, 0}, {10, 10});
    TKV_Path* c = d.line({5, -5}, {5, 20});            // crosses a
    TKV_Path* other = d.line({10, 10}, {0, 10}, 4);    // another palette index
    TKV_Path* hidden = d.line({0, 10}, {0, 0});
    TKV_Path* beyond = d.line({0, 10}, {-10, 10});     // reached only through the other style
    d.recalc();
    // The layer is changed only after the records were made, so the line still has records with
    // its neighbours and it is the layer's visibility that keeps it out.
    hidden->FLayerID = 1;
    const auto set = collectConnectedSameStyleShapes(d.Doc, d.Intersections, a);
    EXPECT_EQ(set, (std::vector<TKV_Path*>{a, b, c}));
    (void)other;
    (void)beyond;
    // A circle cannot start a set, and the result does not even hold the circle itself.
    EXPECT_TRUE(collectConnectedSameStyleShapes(d.Doc, d.Intersections, d.circle({50, 50}, 4)).empty());
}

TEST(GetClosedLoopInList, FindsTheLoopAndNothingAtAJunction) {
    // No records are calculated here: the loop is found from the shapes' end points alone.
    // Direction does not matter, since e runs from (0, 0) to (0, 10) against the way round of the
    // other three.
    CheckDrawing d;
    TKV_Path* a = d.line({0, 0}, {10, 0});
    TKV_Path* b = d.arc({10, 5}, 5, 270, 180);   // (10, 0) round to (10, 10)
    TKV_Path* c = d.line({10, 10}, {0, 10});
    TKV_Path* e = d.line({0, 0}, {0, 10});
    TKV_Path* spur = d.line({10, 10}, {20, 20});
    const auto loop = getClosedLoopInList({a, b, c, e}, c);
    EXPECT_EQ(loop.size(), 4u);
    for (TKV_Path* s : {a, b, c, e}) EXPECT_NE(std::find(loop.begin(), loop.end(), s), loop.end());
    // The loop starts with the shape passed in; for the others the test fixes only that they are
    // present.
    EXPECT_EQ(loop.front(), c);

    EXPECT_TRUE(getClosedLoopInList({a, b, c, e, spur}, c).empty()) << "three ends meet at (10, 10)";
    // Without e the ends at (0, 0) and (0, 10) have no partner, so there is no loop to return.
    EXPECT_TRUE(getClosedLoopInList({a, b, c}, c).empty()) << "open";
    EXPECT_TRUE(getClosedLoopInList({a, b, c, e}, nullptr).empty());
}
