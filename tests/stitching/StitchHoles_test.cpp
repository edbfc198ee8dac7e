// Hole records, reuse, linking, the placement record and the small measures.
#include "stitching/uStitchHoles.h"

#include "StitchTestSupport.h"

#include <gtest/gtest.h>

using stitchtest::Drawing;

// toolHoleStyle is handed a colour and nothing else, so palette index 36, the dotted line and
// thickness 1 are values it fixes itself.
TEST(StitchHoleStyles, ToolAndPaletteStyles) {
    const TStitchHoleStyle tool = toolHoleStyle(0xFF123456u);
    EXPECT_EQ(tool.PalletIndex, 36);
    EXPECT_EQ(tool.Color, 0xFF123456u);
    EXPECT_EQ(tool.Dash, TStrokeDash::Dot);
    EXPECT_FLOAT_EQ(tool.Thickness, 1.0f);

    TDrawPallet entry;
    // The two mode colours differ so that the check below can tell which one was taken: with
    // FIsBlackBackgroundMode false it must be FColor_WhiteMode.
    entry.FColor_BlackMode = 0xFFAA0000u;
    entry.FColor_WhiteMode = 0xFF00AA00u;
    entry.FIsBlackBackgroundMode = false;
    entry.FDash = TStrokeDash::Dash;
    entry.FThickness = 2.5f;
    const TStitchHoleStyle pal = paletteHoleStyle(entry);
    EXPECT_EQ(pal.Color, 0xFF00AA00u);  // the colour of the current (light) background
    EXPECT_EQ(pal.Dash, TStrokeDash::Dash);
    EXPECT_FLOAT_EQ(pal.Thickness, 2.5f);
}

TEST(StitchHoleStyles, NewHoleTakesIronRotationAndThicknessOne) {
    Drawing d;
    THolePlacer placer(d.doc, d.context(), {});
    auto hole = placer.makeHole(d.context().PaletteStyle, {5, 6}, 30.0f);
    EXPECT_EQ(hole->FShapeType, ShapeTypes::StitchHole);
    // makeHole leaves the hole without an id. lay later gives it a provisional one, and
    // applyHolePlacement the final one.
    EXPECT_EQ(hole->FID, -1);
    EXPECT_EQ(hole->FPrickingIron, d.iron);  // referred to, not copied
    EXPECT_EQ(hole->FCenter, TPointF(5, 6));
    EXPECT_FLOAT_EQ(hole->FRotation, 30.0f);
    EXPECT_FLOAT_EQ(hole->FThickness, 1.0f);
    EXPECT_EQ(hole->FPalletIndex, 36);
    EXPECT_EQ(hole->FColor, stitchtest::kPaletteColor);
}

TEST(FindHoleNearPoint, ReuseRules) {
    struct Case {
        const char* name;
        TPointF holeAt;
        int layer;
        float radius;
        bool reused;
    };
    // The search starts at the origin, so each hole's X is its distance: 1.9 is below the radius
    // 2, while 2.0 is not. The third hole is only 0.1 away, so nothing but its layer can rule it
    // out.
    const Case cases[] = {
        {"strictly closer than the radius", {1.9f, 0}, 0, 2.0f, true},
        {"exactly the radius away is not reused", {2.0f, 0}, 0, 2.0f, false},
        {"another layer is never reused", {0.1f, 0}, 1, 2.0f, false},
    };
    for (const Case& c : cases) {
        Drawing d;
        d.doc.addLayer(1, QStringLiteral("L1"), true);
        TKV_Path* h = d.hole(c.holeAt, c.layer);
        THolePlacer placer(d.doc, d.context(), {});
        EXPECT_EQ(placer.findHoleNearPoint({0, 0}, c.radius) == h, c.reused) << c.name;
    }
}

TEST(FindHoleNearPoint, PickRadiusHiddenStyleAndHitOrder) {
    Drawing d;
    // Both holes lie within the radius of 2 mm and the first is nearer, so finding the second
    // shows that hit order decides, not distance.
    TKV_Path* first = d.hole({0.5f, 0});
    TKV_Path* second = d.hole({0.6f, 0});
    TStitchContext ctx = d.context();

    // The hit test lists the last shape first.
    EXPECT_EQ(THolePlacer(d.doc, ctx, {}).findHoleNearPoint({0, 0}, 2.0f), second);

    // At 10 pixels per mm the pick radius is 0.752 mm: the farther hole is not under the cursor.
    ctx.PickRadius = pickRadiusMm(10.0f);
    // The search radius of 2 mm would admit both holes. The pick radius of 0.752 mm lies between
    // their distances, so only the first remains, although the second comes earlier in hit order.
    EXPECT_EQ(THolePlacer(d.doc, ctx, {}).findHoleNearPoint({-0.2f, 0}, 2.0f), first);  // 0.7 and 0.8 mm away

    // Holes of a hidden line style are not picked.
    ctx = d.context();
    // Visibility is looked up by palette index, so the list has to reach beyond 36, the style
    // these holes carry.
    ctx.PalletVisible.assign(40, true);
    ctx.PalletVisible[36] = false;
    EXPECT_EQ(THolePlacer(d.doc, ctx, {}).findHoleNearPoint({0, 0}, 2.0f), nullptr);

    // Holes on a hidden layer neither.
    d.doc.SetlayerVisible(0, false);
    // A fresh context leaves out the hidden style set above, so the hidden layer alone accounts
    // for the empty result.
    EXPECT_EQ(THolePlacer(d.doc, d.context(), {}).findHoleNearPoint({0, 0}, 2.0f), nullptr);
}

TEST(FindHoleNearPoint, HolesLaidInThePlacementAreFound) {
    Drawing d;
    THolePlacer placer(d.doc, d.context(), {});
    // This hole is held by the placer and not yet by the document, so the search has to cover
    // both. Otherwise one run could lay two holes at the same place.
    TKV_Path* laid = placer.lay(placer.makeHole(d.context().ToolStyle, {10, 10}, 0));
    EXPECT_EQ(placer.findHoleNearPoint({10.5f, 10}, 1.0f), laid);
    EXPECT_EQ(placer.findHoleNearPoint({11.5f, 10}, 1.0f), nullptr);
}

TEST(LinkToPreviousHole, LinksToLastStitchWithinOnePointEightPitches) {
    struct Case {
        const char* name;
        float newX;
        bool linked;
    };
    // With a pitch of 4 the limit is 1.8 * 4 = 7.2 mm and is itself excluded: 6.8 links, 7.2 does
    // not.
    const Case cases[] = {{"1.7 pitches", 6.8f, true}, {"exactly 1.8 pitches", 7.2f, false}, {"two pitches", 8.0f, false}};
    for (const Case& c : cases) {
        Drawing d;
        TKV_Path* last = d.hole({0, 0});
        THolePlacer placer(d.doc, d.context(), {last->FID, -1});
        TKV_Path* h = placer.lay(placer.makeHole(d.context().ToolStyle, {c.newX, 0}, 0));
        EXPECT_EQ(placer.linkToPreviousHole(*h, 4.0f), c.linked) << c.name;
        EXPECT_EQ(h->FPrevStitchID, c.linked ? last->FID : -1) << c.name;
        // nextStitchID answers from the placer's pending edits, so it already gives the new
        // successor while the hole's own field still holds -1.
        EXPECT_EQ(placer.nextStitchID(*last), c.linked ? h->FID : -1) << c.name;
        EXPECT_EQ(last->FNextStitchID, -1) << "the document is not changed before applying";
    }
}

TEST(LinkToPreviousHole, SkippedStartIsTakenOnlyAsPredecessorAndThenCleared) {
    Drawing d;
    TKV_Path* last = d.hole({100, 0});
    TKV_Path* skipped = d.hole({0, 0});
    // The last stitch is 96 mm from the new hole, far beyond the 7.2 mm limit, so the link falls
    // back on the skipped start, 4 mm away.
    THolePlacer placer(d.doc, d.context(), {last->FID, skipped->FID});
    TKV_Path* h = placer.lay(placer.makeHole(d.context().ToolStyle, {4, 0}, 0));
    EXPECT_TRUE(placer.linkToPreviousHole(*h, 4.0f));
    EXPECT_EQ(h->FPrevStitchID, skipped->FID);
    EXPECT_EQ(placer.nextStitchID(*skipped), -1);   // the skipped hole gets no successor
    EXPECT_EQ(placer.skippedStartStitch(), nullptr);

    // A second attempt has nothing to fall back on.
    TKV_Path* h2 = placer.lay(placer.makeHole(d.context().ToolStyle, {50, 0}, 0));
    EXPECT_FALSE(placer.linkToPreviousHole(*h2, 4.0f));
}

TEST(LinkToPreviousHole, LastStitchWithASuccessorIsNotLinked) {
    Drawing d;
    // The new hole is only 4 mm away, so the successor id 999 is what prevents the link, even
    // though no hole in this drawing was given that id here.
    TKV_Path* last = d.hole({0, 0}, 0, -1, 999);
    THolePlacer placer(d.doc, d.context(), {last->FID, -1});
    TKV_Path* h = placer.lay(placer.makeHole(d.context().ToolStyle, {4, 0}, 0));
    EXPECT_FALSE(placer.linkToPreviousHole(*h, 4.0f));
}

TEST(ApplyHolePlacement, GivesFinalIdsAndWritesEditsAndLinkState) {
    Drawing d;
    TKV_Path* last = d.hole({0, 0});
    d.doc.FLastID = 3;  // counter behind an id in use: provisional ids still lie above every id
    THolePlacer placer(d.doc, d.context(), {last->FID, -1});
    TKV_Path* a = placer.lay(placer.makeHole(d.context().ToolStyle, {4, 0}, 0));
    placer.linkToPreviousHole(*a, 4.0f);
    TKV_Path* b = placer.lay(placer.makeHole(d.context().ToolStyle, {8, 0}, 0));
    // b does not go through linkToPreviousHole, so both directions of its link are recorded by
    // hand, using provisional ids.
    placer.setPrevStitchID(*b, a->FID);
    placer.setNextStitchID(*a, b->FID);
    placer.setLastStitch(b);
    THolePlacement p = placer.takePlacement();
    ASSERT_EQ(p.newHoleCount(), 2);

    TStitchLinks links{last->FID, -1};
    const std::vector<TKV_Path*> added = applyHolePlacement(d.doc, p, links);
    ASSERT_EQ(added.size(), 2u);
    // Final ids continue from the document's counter in the order of laying: from 3 come 4 and 5,
    // and the counter ends at 5.
    EXPECT_EQ(added[0]->FID, 4);
    EXPECT_EQ(added[1]->FID, 5);
    EXPECT_EQ(d.doc.FLastID, 5);
    // Links recorded with provisional ids must be translated to the final ones in both directions,
    // and so must the last stitch in links. An id left untranslated would name no hole in the
    // document.
    EXPECT_EQ(last->FNextStitchID, added[0]->FID);
    EXPECT_EQ(added[0]->FPrevStitchID, last->FID);
    EXPECT_EQ(added[0]->FNextStitchID, added[1]->FID);
    EXPECT_EQ(added[1]->FPrevStitchID, added[0]->FID);
    EXPECT_EQ(links.LastStitchID, added[1]->FID);
    EXPECT_EQ(d.doc.count(), 3);
}

TEST(StitchMeasures, ChainLengthAndNearestIntersection) {
    Drawing d;
    TKV_Path* l = d.line({0, 0}, {30, 0});
    // The arc starts at (30, 0), where the line ends, and adds about 15.71 to the line's 30.
    TKV_Path* a = d.arc({30, 10}, 10, -90, 90);  // a quarter circle of radius 10
    EXPECT_NEAR(calcChainLength({l}), 30.0f, 1e-4);
    // The flattened quarter circle is a little shorter than 5 pi.
    EXPECT_NEAR(calcChainLength({l, a}), 30.0f + 5.0f * std::numbers::pi_v<float>, 0.05);

    TIntersections empty;
    // An empty list gives the origin, whatever the query point. A caller that must tell this from
    // a real crossing at the origin has to check for emptiness itself.
    EXPECT_EQ(nearestIntersectionPoint(empty, {5, 5}), TPointF(0, 0));
    // The first two points are both at distance 1, and the earlier one in the list wins the tie.
    EXPECT_EQ(nearestIntersectionPoint(std::vector<TPointF>{{1, 0}, {0, 1}, {3, 3}}, {0, 0}), TPointF(1, 0));
}
