// The rubber band and the connected-chain walk without a window: wholly
// inside only, holes by their thread while it is shown, Shift for holes only,
// Alt across layers, the segment tests, and the chain along one line style.
#include "editing/uRangeSelection.h"

#include "EditingFixtures.h"

#include <gtest/gtest.h>

using namespace editing_test;

namespace {

// The hole's outline is a single diagonal stroke reaching 0.3 to each side of the given point, so
// its box is 0.6 wide. A hole at (2, 3) spans (1.7, 2.7) to (2.3, 3.3).
TKV_Path* addHole(Drawing& d, TPointF at) {
    auto s = newShape(0);
    s->FPalletIndex = 36;
    s->FShapeType = ShapeTypes::StitchHole;
    s->FStartPt = at;
    s->FCenter = at;
    s->FData.moveTo(at - TPointF(0.3f, 0.3f));
    s->FData.lineTo(at + TPointF(0.3f, 0.3f));
    return d.add(std::move(s));
}

TRangeSelectOptions options(const TPalletList* palette = nullptr) {
    TRangeSelectOptions o;
    o.Palette = palette;
    return o;
}

} // namespace

TEST(RangeSelection, OnlyShapesWhollyInside) {
    Drawing d;
    TKV_Path* inside = d.addLine({1, 1}, {4, 4});
    TKV_Path* cut = d.addLine({2, 2}, {20, 2});
    // The band runs from its lower right corner back to (0, 0), as when dragged up and to the
    // left. The corners have to be put in order before the shapes are compared with it.
    const auto selected = selectInRect(d.doc, TRectF(5, 5, 0, 0), options());
    EXPECT_TRUE(inside->FSelected);
    EXPECT_FALSE(cut->FSelected) << "a band that cuts through a line leaves it";
    EXPECT_EQ(selected.size(), 1u);
    // Edges count as inside.
    EXPECT_TRUE(d.addLine({0, 0}, {5, 5}) && selectInRect(d.doc, TRectF(0, 0, 5, 5), options()).size() == 2u);
}

TEST(RangeSelection, ShiftTakesHolesOnlyAndKeepsEarlierSelection) {
    Drawing d;
    TKV_Path* l = d.addLine({1, 1}, {4, 4});
    TKV_Path* h = addHole(d, {2, 3});
    TKV_Path* before = d.addLine({30, 30}, {40, 40});
    // This line lies far outside the band and is selected beforehand, so it would lose its flag if
    // the band began by deselecting.
    before->SetSelected(true);
    TRangeSelectOptions o = options();
    o.Shift = true;
    selectInRect(d.doc, TRectF(0, 0, 5, 5), o);
    EXPECT_FALSE(l->FSelected);
    EXPECT_TRUE(h->FSelected);
    EXPECT_TRUE(before->FSelected) << "the band itself deselects nothing";
}

TEST(RangeSelection, ThreadOfLinkedHolesCrossesTheBand) {
    Drawing d;
    TKV_Path* a = addHole(d, {0, 10});
    TKV_Path* b = addHole(d, {20, 10});
    TKV_Path* lone = addHole(d, {10, 30});
    // The link is written on both holes, because each hole is tested by its own links: a reaches
    // the thread through its next hole and b through its previous one. The thread runs along y =
    // 10 from x = 0 to x = 20 and passes the band between 8 and 12.
    a->FNextStitchID = b->FID;
    b->FPrevStitchID = a->FID;
    TRangeSelectOptions o = options();
    o.ThreadMode = true;
    // A band across the middle of the thread, holding neither hole.
    selectInRect(d.doc, TRectF(8, 5, 12, 15), o);
    EXPECT_TRUE(a->FSelected);
    EXPECT_TRUE(b->FSelected) << "its previous link crosses the band";
    // This band holds the whole box of the lone hole, 9.7 to 10.3 across and 29.7 to 30.3 down. In
    // thread mode that box does not count, so the same band gives opposite results before and
    // after the mode is switched off.
    selectInRect(d.doc, TRectF(5, 25, 15, 35), o);
    EXPECT_FALSE(lone->FSelected) << "an unlinked hole has no thread";
    o.ThreadMode = false;
    selectInRect(d.doc, TRectF(5, 25, 15, 35), o);
    EXPECT_TRUE(lone->FSelected) << "without the thread shown a hole counts by its box";
}

TEST(RangeSelection, LayersStylesAndAlt) {
    Drawing d;
    TPalletList palette;
    buildDefaultPalette(palette, true);
    const int other = d.doc.addLayer(-1, QString(), true);
    TKV_Path* elsewhere = d.addLine({1, 1}, {2, 2}, other);
    TKV_Path* hidden = d.addLine({1, 2}, {2, 3});
    hidden->FPalletIndex = 5;
    palette[5]->FIsVisible = false;
    // Without Alt the band passes over both lines although it encloses them: one lies on another
    // layer, the other has a style switched off in the palette.
    selectInRect(d.doc, TRectF(0, 0, 5, 5), options(&palette));
    EXPECT_FALSE(elsewhere->FSelected);
    EXPECT_FALSE(hidden->FSelected);
    TRangeSelectOptions o = options(&palette);
    o.Alt = true;
    selectInRect(d.doc, TRectF(0, 0, 5, 5), o);
    EXPECT_TRUE(elsewhere->FSelected);
    EXPECT_TRUE(hidden->FSelected) << "Alt takes every style of the visible layers";
}

TEST(RangeSelection, SegmentTests) {
    struct Case {
        const char* what;
        TPointF a, b, c, d;
        bool cross;
    };
    // The first pair meets at (5, 5), inside both segments. The last two cases fix the limits: a
    // shared end point and a common stretch on one straight line do not count as crossing.
    const Case cases[] = {
        {"proper crossing", {0, 0}, {10, 10}, {0, 10}, {10, 0}, true},
        {"apart", {0, 0}, {1, 1}, {5, 0}, {6, 1}, false},
        {"touching at an end", {0, 0}, {5, 5}, {5, 5}, {10, 0}, false},
        {"collinear overlap", {0, 0}, {10, 0}, {5, 0}, {15, 0}, false},
    };
    for (const Case& c : cases) EXPECT_EQ(segmentsCross(c.a, c.b, c.c, c.d), c.cross) << c.what;
    // The rectangle is half open: x = 0 and y = 0 belong to it, x = 10 does not. A segment that
    // starts on the right edge and leads away therefore misses it.
    const TRectF r(0, 0, 10, 10);
    EXPECT_TRUE(segmentTouchesRect(r, {0, 0}, {-5, -5})) << "left-top corner is inside";
    EXPECT_FALSE(segmentTouchesRect(r, {10, 5}, {15, 5})) << "the right edge is outside";
    EXPECT_TRUE(segmentTouchesRect(r, {-5, 5}, {15, 5})) << "passes through";
    // The turn is judged by the sign of the cross product. The first three points give 1 * 1 - 0 *
    // 0 = 1, a left turn in these coordinates; three points in a row give 0, which is not
    // counter-clockwise.
    EXPECT_TRUE(isCounterClockwise({0, 0}, {1, 0}, {0, 1}));
    EXPECT_FALSE(isCounterClockwise({0, 0}, {1, 0}, {2, 0}));
}

TEST(RangeSelection, ChainOfOneStyleAroundAClosedOutline) {
    Drawing d;
    TPalletList palette;
    buildDefaultPalette(palette, true);
    TKV_Path* a = d.addLine({0, 0}, {10, 0});
    TKV_Path* b = d.addLine({10, 0}, {10, 10});
    TKV_Path* c = d.addLine({10, 10}, {0, 10});
    TKV_Path* e = d.addLine({0, 0}, {0, 10});  // drawn the other way
    TKV_Path* spur = d.addLine({10, 10}, {20, 20});
    // The spur starts at (10, 10), where b and c meet, so the walk does reach its end point, and
    // the differing style is what keeps it out.
    spur->FPalletIndex = 3;
    a->SetSelected(true);
    EXPECT_TRUE(selectConnectedChain(d.doc, *a, false, false, palette));
    for (TKV_Path* s : {b, c, e}) EXPECT_TRUE(s->FSelected);
    EXPECT_FALSE(spur->FSelected) << "another line style stops the walk";
}

TEST(RangeSelection, ChainTakesOneShapePerJunctionUnlessAllBranches) {
    Drawing d;
    TPalletList palette;
    buildDefaultPalette(palette, true);
    // Both other lines start at the seed's end (10, 0). With the branch argument false the one
    // added first is taken and the second is left.
    TKV_Path* seed = d.addLine({0, 0}, {10, 0});
    TKV_Path* first = d.addLine({10, 0}, {20, 0});
    TKV_Path* second = d.addLine({10, 0}, {10, 10});
    selectConnectedChain(d.doc, *seed, false, false, palette);
    EXPECT_TRUE(first->FSelected);
    EXPECT_FALSE(second->FSelected);
    EXPECT_FALSE(seed->FSelected) << "the seed is the double-click's first click's business";
    // The flag is cleared so that the second walk has to select this line itself; a flag left from
    // the first walk would prove nothing.
    first->SetSelected(false);
    selectConnectedChain(d.doc, *seed, true, false, palette);
    EXPECT_TRUE(first->FSelected);
    EXPECT_TRUE(second->FSelected);
}
