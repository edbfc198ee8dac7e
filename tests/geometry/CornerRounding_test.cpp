// Corner rounding with the bevel tool and making two lines meet: fillets of a
// given radius with exact touching points (hand-computed), the angle the user
// picked, extension, joining collinear pieces, chains, and refusals.
#include "geometry/uCornerRounding.h"

#include "GeometryToolFixtures.h"

using namespace geomtool;

namespace {

// Touching points come from line parameters and a square root in double,
// then single-precision end points.
constexpr float kTouch = 1e-4f;

TKV_Path* onlyArc(const ToolDrawing& d) {
    const std::vector<TKV_Path*> arcs = d.ofType(ShapeTypes::Arc);
    EXPECT_EQ(arcs.size(), 1u);
    return arcs.empty() ? nullptr : arcs.front();
}

void selectAsClicked(TKV_Path* line, TPointF clicked) {
    line->SetSelected(true);
    line->FIsManuallyClicked = true;
    line->FClickedPoint = clicked;
}

TEST(RoundCorner, AnLAtASharedEndGetsAnArcOfTheRadius) {
    // The vertical line given first or second: the arc takes the vertical line's style.
    for (bool verticalFirst : {true, false}) {
        ToolDrawing d;
        TKV_Path* vertical = nullptr;
        TKV_Path* horizontal = nullptr;
        if (verticalFirst) {
            vertical = d.line({0, 10}, {0, 0}, 0xFF0000FFu);
            horizontal = d.line({0, 0}, {10, 0}, 0xFFFF0000u);
        } else {
            horizontal = d.line({0, 0}, {10, 0}, 0xFFFF0000u);
            vertical = d.line({0, 10}, {0, 0}, 0xFF0000FFu);
        }
        vertical->FPalletIndex = 11;
        vertical->SetSelected(true);
        horizontal->SetSelected(true);
        d.calcAll();

        const TToolOutcome out = roundCornersOfSelectedLines(d.ctx, 5.0f);
        EXPECT_TRUE(out.Result);
        EXPECT_TRUE(out.TakeSnapshot);
        EXPECT_TRUE(out.MessageKeys.empty());
        TKV_Path* arc = onlyArc(d);
        ASSERT_NE(arc, nullptr);
        expectPoint(arc->FCenter, {5, 5}, kTouch, "centre");
        EXPECT_FLOAT_EQ(arc->FWidth, 5.0f);
        EXPECT_NEAR(std::fabs(arc->FSweepAngle), 90.0f, 0.01f);
        expectLineBetween(*arc, {0, 5}, {5, 0}, kTouch, "arc ends");
        // The arc bulges toward the corner.
        EXPECT_TRUE(IsPointOnCircularShape(TPointF(5 - 5 / std::sqrt(2.0f), 5 - 5 / std::sqrt(2.0f)), *arc));
        EXPECT_EQ(arc->FColor, 0xFF0000FFu) << "style of the vertical line";
        EXPECT_EQ(arc->FPalletIndex, 11);
        // The lines keep their far ends; their corner ends moved to the touching points.
        expectPoint(vertical->FStartPt, {0, 10}, kTouch);
        expectPoint(vertical->FEndPt, {0, 5}, kTouch);
        expectPoint(horizontal->FStartPt, {5, 0}, kTouch);
        expectPoint(horizontal->FEndPt, {10, 0}, kTouch);
        for (TKV_Path* s : d.doc) EXPECT_FALSE(s->FSelected);
        // The arc meets both lines end to end.
        EXPECT_EQ(getIntersectionsOfShape(d.list, arc).size(), 2u);
    }
}

TEST(RoundCorner, CrossingLinesAreRoundedInTheClickedAngle) {
    struct Case {
        const char* what;
        TPointF click1;  // on the horizontal line
        TPointF click2;  // on the vertical line
        TPointF centre;
        TPointF horizontalKept1, horizontalKept2;
        TPointF verticalKept1, verticalKept2;
    };
    const Case cases[] = {
        {"+x +y", {6, 0}, {0, 6}, {2, 2}, {2, 0}, {10, 0}, {0, 2}, {0, 10}},
        {"-x +y", {-6, 0}, {0, 6}, {-2, 2}, {-10, 0}, {-2, 0}, {0, 2}, {0, 10}},
        {"-x -y", {-6, 0}, {0, -6}, {-2, -2}, {-10, 0}, {-2, 0}, {0, -10}, {0, -2}},
        {"+x -y", {6, 0}, {0, -6}, {2, -2}, {2, 0}, {10, 0}, {0, -10}, {0, -2}},
    };
    for (const Case& c : cases) {
        ToolDrawing d;
        TKV_Path* h = d.line({-10, 0}, {10, 0});
        TKV_Path* v = d.line({0, -10}, {0, 10});
        selectAsClicked(h, c.click1);
        selectAsClicked(v, c.click2);
        d.calcAll();
        ASSERT_TRUE(roundCornersOfSelectedLines(d.ctx, 2.0f).Result) << c.what;
        TKV_Path* arc = onlyArc(d);
        ASSERT_NE(arc, nullptr) << c.what;
        expectPoint(arc->FCenter, c.centre, kTouch, c.what);
        EXPECT_NEAR(std::fabs(arc->FSweepAngle), 90.0f, 0.01f) << c.what;
        expectLineBetween(*h, c.horizontalKept1, c.horizontalKept2, kTouch, c.what);
        expectLineBetween(*v, c.verticalKept1, c.verticalKept2, kTouch, c.what);
    }
}

TEST(RoundCorner, SlantedLinesThatStopShortMeetAtTheCrossingOfTheirExtensions) {
    ToolDrawing d;
    // Perpendicular diagonals; the first stops 1.41 short of their crossing
    // at (5, 5), their boxes overlap, so no extension comes first.
    TKV_Path* l1 = d.line({8, 2}, {6, 4});
    TKV_Path* l2 = d.line({0, 0}, {10, 10});
    selectAsClicked(l1, {7, 3});
    selectAsClicked(l2, {8, 8});
    d.calcAll();
    ASSERT_TRUE(roundCornersOfSelectedLines(d.ctx, 1.0f).Result);
    // The picked angle opens toward +x: centre (5 + sqrt 2, 5); the touching
    // points lie 1 from the corner along each line (tangent length R / tan 45).
    const float h = std::sqrt(0.5f);
    TKV_Path* arc = onlyArc(d);
    ASSERT_NE(arc, nullptr);
    expectPoint(arc->FCenter, {5 + std::sqrt(2.0f), 5}, kTouch, "centre");
    expectPoint(l1->FStartPt, {8, 2}, kTouch, "l1 keeps its far end");
    expectPoint(l1->FEndPt, {5 + h, 5 - h}, kTouch, "l1 corner end reaches its touching point");
    expectPoint(l2->FStartPt, {5 + h, 5 + h}, kTouch, "l2 loses the part beyond the corner");
    expectPoint(l2->FEndPt, {10, 10}, kTouch);
    expectLineBetween(*arc, l1->FEndPt, l2->FStartPt, kTouch, "arc ends");
}

TEST(RoundCorner, LinesWhoseBoxesLieApartAreExtendedFirst) {
    ToolDrawing d;
    TKV_Path* v = d.line({0, 10}, {0, 3});
    TKV_Path* h = d.line({3, 0}, {10, 0});
    v->SetSelected(true);
    h->SetSelected(true);
    d.calcAll();
    ASSERT_TRUE(roundCornersOfSelectedLines(d.ctx, 2.0f).Result);
    TKV_Path* arc = onlyArc(d);
    ASSERT_NE(arc, nullptr);
    expectPoint(arc->FCenter, {2, 2}, kTouch);
    expectPoint(v->FEndPt, {0, 2}, kTouch);
    expectPoint(h->FStartPt, {2, 0}, kTouch);
}

TEST(RoundCorner, ARadiusReachingTheFarEndRemovesThatLine) {
    ToolDrawing d;
    TKV_Path* v = d.line({0, 5}, {0, 0});
    TKV_Path* h = d.line({0, 0}, {10, 0});
    v->SetSelected(true);
    h->SetSelected(true);
    d.calcAll();
    const int vId = v->FID;
    ASSERT_TRUE(roundCornersOfSelectedLines(d.ctx, 5.0f).Result);
    EXPECT_EQ(d.doc.findShapeByID(vId), nullptr);
    EXPECT_EQ(d.ofType(ShapeTypes::Line).size(), 1u);
    expectPoint(h->FStartPt, {5, 0}, kTouch);
    ASSERT_NE(onlyArc(d), nullptr);
}

TEST(RoundCorner, ALineInTwoCollinearPiecesIsJoinedFirst) {
    ToolDrawing d;
    TKV_Path* upper = d.line({0, 10}, {0, 5});
    TKV_Path* lower = d.line({0, 5}, {0, 0});
    TKV_Path* h = d.line({0, 0}, {10, 0});
    lower->SetSelected(true);
    h->SetSelected(true);
    d.calcAll();
    const int upperId = upper->FID;
    const TToolOutcome out = roundCornersOfSelectedLines(d.ctx, 2.0f);
    ASSERT_TRUE(out.Result);
    EXPECT_TRUE(out.TakeSnapshot);
    EXPECT_EQ(d.doc.findShapeByID(upperId), nullptr);
    expectLineBetween(*lower, {0, 10}, {0, 2}, kTouch, "joined and cut back");
    expectLineBetween(*h, {2, 0}, {10, 0}, kTouch, "cut back");
    EXPECT_EQ(d.doc.count(), 3);
}

TEST(RoundCorner, TwoSelectedCollinearPiecesAreJoinedAndNothingElseHappens) {
    ToolDrawing d;
    TKV_Path* upper = d.line({0, 10}, {0, 5});
    TKV_Path* lower = d.line({0, 5}, {0, 0});
    upper->SetSelected(true);
    lower->SetSelected(true);
    d.calcAll();
    const TToolOutcome out = roundCornersOfSelectedLines(d.ctx, 2.0f);
    EXPECT_TRUE(out.Result);
    EXPECT_TRUE(out.TakeSnapshot);
    EXPECT_TRUE(out.MessageKeys.empty());
    ASSERT_EQ(d.doc.count(), 1);
    expectLineBetween(*d.doc.items(0), {0, 10}, {0, 0}, kTouch, "one line");
}

TEST(RoundCorner, AClosedChainOfFourLinesIsRoundedAtEveryCornerInOneStep) {
    ToolDrawing d;
    const TPointF corners[4] = {{0, 0}, {10, 0}, {10, 10}, {0, 10}};
    for (int i = 0; i < 4; ++i) d.line(corners[i], corners[(i + 1) % 4])->SetSelected(true);
    d.calcAll();
    const TToolOutcome out = roundCornersOfSelectedLines(d.ctx, 2.0f);
    EXPECT_TRUE(out.Result);
    EXPECT_TRUE(out.TakeSnapshot);
    EXPECT_TRUE(out.MessageKeys.empty());
    const std::vector<TKV_Path*> arcs = d.ofType(ShapeTypes::Arc);
    ASSERT_EQ(arcs.size(), 4u);
    std::vector<TPointF> centres;
    for (TKV_Path* a : arcs) centres.push_back(a->FCenter);
    for (TPointF expected : {TPointF{2, 2}, TPointF{8, 2}, TPointF{8, 8}, TPointF{2, 8}}) {
        bool found = false;
        for (TPointF c : centres) found |= calcDistance(c, expected) < kTouch;
        EXPECT_TRUE(found) << expected.X << ", " << expected.Y;
    }
    for (TKV_Path* l : d.ofType(ShapeTypes::Line)) EXPECT_NEAR(calcDistance(l->FStartPt, l->FEndPt), 6.0f, kTouch);
}

TEST(RoundCorner, ParallelLinesCannotBeRounded) {
    ToolDrawing d;
    TKV_Path* a = d.line({0, 0}, {10, 0});
    TKV_Path* b = d.line({0, 5}, {10, 5});
    a->SetSelected(true);
    b->SetSelected(true);
    d.calcAll();
    const TToolOutcome out = roundCornersOfSelectedLines(d.ctx, 2.0f);
    EXPECT_TRUE(out.Result);
    ASSERT_EQ(out.MessageKeys.size(), 1u);
    EXPECT_EQ(out.MessageKeys.front(), QStringLiteral("CantMentori"));
    EXPECT_EQ(d.doc.count(), 2);
}

TEST(RoundCorner, FewerThanTwoLinesDoNothing) {
    ToolDrawing d;
    d.line({0, 0}, {10, 0})->SetSelected(true);
    d.arc({0, 0}, 5, 0, 90)->SetSelected(true);
    const TToolOutcome out = roundCornersOfSelectedLines(d.ctx, 2.0f);
    EXPECT_FALSE(out.Result);
    EXPECT_FALSE(out.TakeSnapshot);
    EXPECT_TRUE(out.MessageKeys.empty());
    EXPECT_EQ(d.doc.count(), 2);
}

TEST(RoundCorner, NearlyAxisParallelLinesAreStraightenedFirst) {
    ToolDrawing d;
    // 0.3 degrees off the vertical; its end away from the corner moves.
    const float dx = 10 * std::tan(0.3f * float(kPi) / 180);
    TKV_Path* v = d.line({dx, 10}, {0, 0});
    TKV_Path* h = d.line({0, 0}, {10, 0});
    v->SetSelected(true);
    h->SetSelected(true);
    d.calcAll();
    ASSERT_TRUE(roundCornersOfSelectedLines(d.ctx, 2.0f).Result);
    expectPoint(v->FStartPt, {0, 10}, kTouch);
    expectPoint(onlyArc(d)->FCenter, {2, 2}, kTouch);
}

TEST(ExtendOrTrimLines, NearerEndsMoveOntoTheCrossing) {
    struct Case {
        const char* what;
        TPointF a1, a2, b1, b2;
        bool changed;
        TPointF crossing;
        TPointF a1After, a2After, b1After, b2After;
    };
    const Case cases[] = {
        {"crossing lines lose their overhangs", {0, 0}, {12, 0}, {10, -2}, {10, 8}, true, {10, 0},
         {0, 0}, {10, 0}, {10, 0}, {10, 8}},
        {"short lines are extended", {0, 0}, {8, 0}, {10, 2}, {10, 8}, true, {10, 0},
         {0, 0}, {10, 0}, {10, 0}, {10, 8}},
        {"lines ending at the crossing already", {0, 0}, {10, 0}, {10, 0}, {10, 8}, false, {10, 0},
         {0, 0}, {10, 0}, {10, 0}, {10, 8}},
    };
    for (const Case& c : cases) {
        ToolDrawing d;
        TKV_Path* a = d.line(c.a1, c.a2);
        TKV_Path* b = d.line(c.b1, c.b2);
        d.calcAll();
        TPointF p;
        EXPECT_EQ(extendOrTrimLines(d.ctx, *a, *b, p, true), c.changed) << c.what;
        expectPoint(p, c.crossing, kTouch, c.what);
        expectPoint(a->FStartPt, c.a1After, kTouch, c.what);
        expectPoint(a->FEndPt, c.a2After, kTouch, c.what);
        expectPoint(b->FStartPt, c.b1After, kTouch, c.what);
        expectPoint(b->FEndPt, c.b2After, kTouch, c.what);
        if (c.changed) {
            EXPECT_FALSE(getIntersectionsOfShape(d.list, a).empty()) << c.what;
        }
    }
    ToolDrawing d;
    TKV_Path* a = d.line({0, 0}, {10, 0});
    TKV_Path* b = d.line({0, 3}, {10, 3});
    TPointF p{-1, -1};
    EXPECT_FALSE(extendOrTrimLines(d.ctx, *a, *b, p, true)) << "parallel";
    expectPoint(p, {-1, -1}, 0);
}

TEST(LinePredicates, ParallelAndJoinedAtAngle) {
    ToolDrawing d;
    TKV_Path* base = d.line({0, 0}, {10, 0});
    TKV_Path* reversed = d.line({20, 0}, {10, 0});
    TKV_Path* nearly = d.line({0, 1}, {10, 1.04f});
    TKV_Path* corner = d.line({10, 0}, {10, 10});
    TKV_Path* apart = d.line({30, 0}, {30, 10});
    TKV_Path* same = d.line({10, 0}, {0, 0});
    TKV_Path* arc = d.arc({0, 0}, 10, 0, 90);
    EXPECT_TRUE(areLinesParallel(*base, *reversed));
    EXPECT_TRUE(areLinesParallel(*base, *nearly));  // directions equal to 0.01
    EXPECT_FALSE(areLinesParallel(*base, *corner));
    EXPECT_FALSE(areLinesParallel(*base, *arc));
    EXPECT_TRUE(areLinesJoinedAtAngle(*base, *corner));
    EXPECT_FALSE(areLinesJoinedAtAngle(*base, *reversed)) << "collinear";
    EXPECT_FALSE(areLinesJoinedAtAngle(*base, *apart)) << "no shared end";
    EXPECT_FALSE(areLinesJoinedAtAngle(*base, *same)) << "the same line";
}

} // namespace
