// The trim tool: cut points from crossings and stitching holes, the pieces of
// lines, arcs, elliptic arcs, circles and Bezier curves that remain,
// refusals, mandala members, and the nearest point of a shape.
#include "geometry/uTrimTool.h"

#include "GeometryToolFixtures.h"

#include <algorithm>
#include <random>
#include <string>

using namespace geomtool;

namespace {

// Hand-made results are exact up to single precision; crossings found on the
// flattened outline of curves lie within the flattening's reach (0.3 mm chords).
constexpr float kExact = 1e-4f;
// A 0.3 chord of a circle of radius 10 strays from it by at most 0.3^2 / (8 * 10) = 0.0011, so
// this leaves ample room for cut points that lie on a chord and not on the curve.
constexpr float kOnChord = 0.01f;

// The result need not lie on the shape: an arc answers for its full circle or ellipse, so a caller
// that needs a point within the sweep has to check that itself. Where no direction or foot can be
// worked out, as at the centre of an arc or on a line without length, the point comes back
// unchanged.
TEST(NearestPointOnShape, ByTypeAsTheStitchOrderUsesIt) {
    ToolDrawing d;
    TKV_Path* line = d.line({0, 0}, {10, 0});
    TKV_Path* degenerate = d.line({3, 3}, {3, 3});
    TKV_Path* arc = d.arc({0, 0}, 10, 0, 90);
    TKV_Path* circle = d.circle({0, 0}, 20);
    // The curve peaks at t = 0.5, where y = 3/4 * 10 = 7.5; that is the point expected for (5,
    // 20).
    TKV_Path* bezier = d.bezier({0, 0}, {0, 10}, {10, 10}, {10, 0});
    TKV_Path* dot = d.dot({1, 1});
    TKV_Path* oval = d.ellipse({0, 0}, 200, 100);
    auto s = d.newShape();
    // drawArcPath takes half axes and the ellipse helper full sizes, so 100 and 50 here describe
    // the same ellipse as the 200 by 100 one above.
    s->drawArcPath({0, 0}, {100, 50}, {100, 0}, {0, 50}, 90.0f);
    TKV_Path* ovalArc = d.add(std::move(s));
    struct Case {
        const char* what;
        TKV_Path* shape;
        TPointF point;
        TPointF expected;
        float tol;
    };
    // In the arc case outside the sweep the point (-3, -4) is 5 from the centre and is scaled by
    // 10 / 5 to (-6, -8), which lies at about 233 degrees although the arc covers only 0 to 90.
    const Case cases[] = {
        {"no shape: the point itself", nullptr, {4, 5}, {4, 5}, 0},
        {"line: the foot", line, {4, 3}, {4, 0}, kExact},
        {"line: clamped before the start", line, {-2, 1}, {0, 0}, kExact},
        {"line: clamped past the end", line, {13, -1}, {10, 0}, kExact},
        {"line of no length: the point", degenerate, {5, 5}, {5, 5}, 0},
        {"arc: radial onto its circle", arc, {20, 0}, {10, 0}, kExact},
        {"arc: outside its sweep too", arc, {-3, -4}, {-6, -8}, kExact},
        {"arc: at the centre, the point", arc, {0, 0}, {0, 0}, 0},
        {"circle: half the mean diameter", circle, {0, 5}, {0, 10}, kExact},
        {"bezier: onto its outline polyline", bezier, {5, 20}, {5, 7.5f}, 0.02f},
        {"dot: the point", dot, {7, 7}, {7, 7}, 0},
        {"ellipse: onto its own curve above the co-vertex", oval, {0, 80}, {0, 50}, kExact},
        {"ellipse: onto its own curve beyond the vertex", oval, {150, 0}, {100, 0}, kExact},
        // Inside, on the major axis, within the evolute's cusp (x < (100^2 - 50^2) / 100):
        // the nearest point leaves the axis, at x = 100^2 * 30 / (100^2 - 50^2) = 40.
        {"ellipse: from inside its major axis", oval, {30, 0}, {40, float(50 * std::sqrt(1 - 0.16))}, kExact},
        {"elliptic arc: its whole ellipse, beyond its sweep too", ovalArc, {0, -80}, {0, -50}, kExact},
    };
    for (const Case& c : cases) expectPoint(nearestPointOnShape(c.shape, c.point), c.expected, c.tol, c.what);
}

// Without crossings the two cut points fall back to the line's own ends, so both remaining pieces
// have no length and nothing is put in place of the line.
TEST(TrimLine, ALineThatCrossesNothingIsRemovedWhole) {
    ToolDrawing d;
    d.line({0, 0}, {10, 0});
    d.calcAll();
    const TToolOutcome out = trimAtPoint(d.ctx, {5, 0.2f});
    EXPECT_TRUE(out.Result);
    EXPECT_TRUE(out.TakeSnapshot);
    EXPECT_TRUE(out.MessageKeys.empty());
    EXPECT_EQ(d.doc.count(), 0);
    EXPECT_TRUE(d.list.isEmpty());
}

TEST(TrimLine, TheMiddlePieceBetweenTwoCrossingsGoes) {
    ToolDrawing d;
    d.doc.addLayer(3, QStringLiteral("Cut"), true);
    TKV_Path* target = d.line({0, 0}, {20, 0});
    target->FPalletIndex = 7;
    target->FColor = 0xFFFF0000u;
    target->FDash = TStrokeDash::Dash;
    target->FThickness = 2.5f;
    target->FLayerID = 3;
    d.line({5, -5}, {5, 5})->FLayerID = 3;
    d.line({15, -5}, {15, 5})->FLayerID = 3;
    // The target, both crossing lines and the active layer are all set to layer 3 before the
    // records are calculated; the pieces are then expected on that layer.
    d.ctx.ActiveLayer = 3;
    d.calcAll();
    // Both ids are read before the trim: the old one has to be gone afterwards, and each piece
    // needs an id above the last one given out.
    const int oldId = target->FID;
    const int lastId = d.doc.FLastID;

    const TToolOutcome out = trimAtPoint(d.ctx, {10, 0.1f});
    ASSERT_TRUE(out.Result);
    EXPECT_TRUE(out.TakeSnapshot);
    // Three lines, less the target, plus two pieces. With the target gone the crossing lines move
    // up to indices 0 and 1, so the appended pieces are found at 2 and 3.
    ASSERT_EQ(d.doc.count(), 4);
    EXPECT_EQ(d.doc.findShapeByID(oldId), nullptr);
    // Piece 1 from the old start to the crossing before the click; piece 2
    // from the old end point back to the crossing nearer to it.
    TKV_Path* piece1 = d.doc.items(2);
    TKV_Path* piece2 = d.doc.items(3);
    expectPoint(piece1->FStartPt, {0, 0}, kExact, "piece 1 start");
    expectPoint(piece1->FEndPt, {5, 0}, kExact, "piece 1 end");
    expectPoint(piece2->FStartPt, {20, 0}, kExact, "piece 2 start");
    expectPoint(piece2->FEndPt, {15, 0}, kExact, "piece 2 end");
    for (TKV_Path* p : {piece1, piece2}) {
        EXPECT_EQ(p->FShapeType, ShapeTypes::Line);
        EXPECT_GT(p->FID, lastId);
        EXPECT_EQ(p->FPalletIndex, 7);
        EXPECT_EQ(p->FColor, 0xFFFF0000u);
        EXPECT_EQ(p->FDash, TStrokeDash::Dash);
        EXPECT_FLOAT_EQ(p->FThickness, 2.5f);
        EXPECT_EQ(p->FLayerID, 3);
        // Each piece meets its crossing line again.
        EXPECT_FALSE(getIntersectionsOfShape(d.list, p).empty());
    }
}

// The click lies beyond the only crossing, so the far cut is the line's own end and gives no
// piece; what is counted is the crossing line plus the stub from 0 to x. A stub of 0.104 is still
// dropped and one of 0.11 kept, so the limit lies between these two.
TEST(TrimLine, RemainsOfATenthOrLessAreNotKept) {
    struct Case {
        float crossingX;
        int piecesLeft;
    };
    // The crossing line at x; the click beyond it leaves only 0 ... x.
    for (const Case c : {Case{0.1f, 0}, Case{0.104f, 0}, Case{0.11f, 1}, Case{0.5f, 1}}) {
        ToolDrawing d;
        d.line({0, 0}, {10, 0});
        TKV_Path* cross = d.line({c.crossingX, -5}, {c.crossingX, 5});
        d.calcAll();
        ASSERT_TRUE(trimAtPoint(d.ctx, {5, 0.1f}).Result);
        EXPECT_EQ(d.doc.count(), 1 + c.piecesLeft) << "crossing at " << c.crossingX;
        EXPECT_TRUE(d.holds(cross));
    }
}

// The cut is the foot of the hole on the line, not the hole's centre: a hole at (8, 0.3) cuts at
// (8, 0). A foot too close to an end is ignored, as with the hole at (0.04, 0.2), whose foot is
// 0.04 from the start. In the cases a piece end equal to the line's own end means that no piece is
// expected on that side.
TEST(TrimLine, StitchingHolesOnTheLineCutIt) {
    struct Case {
        const char* what;
        TPointF holeA;
        TPointF holeB;
        TPointF piece1End;  // from (0, 0)
        TPointF piece2End;  // from (20, 0)
    };
    const Case cases[] = {
        {"holes within 0.5 beside the line", {8, 0.3f}, {12, -0.45f}, {8, 0}, {12, 0}},
        {"a hole 0.6 away is no cut", {8, 0.6f}, {12, 0.2f}, {0, 0}, {12, 0}},
        {"a hole within 0.05 of an end is no cut", {0.04f, 0.2f}, {19.97f, 0.1f}, {0, 0}, {20, 0}},
    };
    for (const Case& c : cases) {
        ToolDrawing d;
        d.line({0, 0}, {20, 0});
        d.hole(c.holeA);
        d.hole(c.holeB);
        d.calcAll();
        ASSERT_TRUE(trimAtPoint(d.ctx, {10, 0.1f}).Result) << c.what;
        const std::vector<TKV_Path*> lines = d.ofType(ShapeTypes::Line);
        std::vector<TPointF> ends;
        // The pieces are told apart by where they start: the first at the old start, the second at
        // the old end, since it runs backwards.
        for (TKV_Path* l : lines) {
            if (calcDistance(l->FStartPt, {0, 0}) < kExact) ends.push_back(l->FEndPt);
            if (calcDistance(l->FStartPt, {20, 0}) < kExact) ends.push_back(l->FEndPt);
        }
        const bool first = calcDistance(c.piece1End, {0, 0}) > 0.1f;
        const bool second = calcDistance(c.piece2End, {20, 0}) > 0.1f;
        // Counting the lines as well catches a piece that starts at neither end and would
        // therefore be missing from ends.
        ASSERT_EQ(lines.size(), std::size_t(first) + std::size_t(second)) << c.what;
        std::size_t i = 0;
        if (first) expectPoint(ends[i++], c.piece1End, kExact, c.what);
        if (second) expectPoint(ends[i], c.piece2End, kExact, c.what);
    }
}

// With cuts at 2 and 8 the right pairing leaves 2 + 2 = 4 of the line. Taken crosswise the pieces
// would run from 0 to 8 and from 10 to 2, 16 in all, and would cover the middle that has to go.
TEST(TrimLine, PiecePairingFollowsTheShorterWayRound) {
    ToolDrawing d;
    TKV_Path* line = d.line({0, 0}, {10, 0});
    // Before and after given crosswise: the pairing swaps, the result is the same.
    for (auto [b, a] : {std::pair{TPointF{2, 0}, TPointF{8, 0}}, std::pair{TPointF{8, 0}, TPointF{2, 0}}}) {
        TTrimPieces pieces = makeLineTrimPieces(d.doc, *line, b, a);
        ASSERT_TRUE(pieces.Piece1 && pieces.Piece2);
        expectLineBetween(*pieces.Piece1, {0, 0}, {2, 0}, kExact, "piece 1");
        expectPoint(pieces.Piece2->FStartPt, {10, 0}, kExact, "piece 2 starts at the old end");
        expectPoint(pieces.Piece2->FEndPt, {8, 0}, kExact, "piece 2 end");
    }
}

// Both cases cut the same quarter at 45 degrees, from opposite directions. The click lies between
// the arc's start and the crossing, so the cut before it is the start itself and only the part
// from the crossing to the old end is left. A kept sweep with the wrong sign would send the piece
// round the other side of the circle.
TEST(TrimArc, OnlyThePartBeyondTheCrossingRemainsWithTheSweepsSign) {
    struct Case {
        const char* what;
        float startDeg;
        float sweep;
        float clickDeg;
        TPointF keptEnd;
        float keptSweep;
    };
    const Case cases[] = {
        {"counter-clockwise arc, clicked near its start", 0, 90, 20, {0, 10}, 45},
        {"clockwise arc, clicked near its start", 90, -90, 70, {10, 0}, -45},
    };
    for (const Case& c : cases) {
        ToolDrawing d;
        d.arc({0, 0}, 10, c.startDeg, c.sweep);
        // The line begins 7.07 from the centre and ends 14.14 from it, so it crosses the radius of
        // 10 only once.
        d.line({5, 5}, {10, 10});
        d.calcAll();
        ASSERT_TRUE(trimAtPoint(d.ctx, ToolDrawing::pointAt({0, 0}, 10, c.clickDeg)).Result) << c.what;
        const std::vector<TKV_Path*> arcs = d.ofType(ShapeTypes::Arc);
        ASSERT_EQ(arcs.size(), 1u) << c.what;
        const TKV_Path& kept = *arcs.front();
        expectPoint(kept.FStartPt, ToolDrawing::pointAt({0, 0}, 10, 45), kOnChord, c.what);
        expectPoint(kept.FEndPt, c.keptEnd, kExact, c.what);
        EXPECT_NEAR(kept.FSweepAngle, c.keptSweep, 0.1f) << c.what;
        expectPoint(kept.FCenter, {0, 0}, kExact, c.what);
        // Arcs keep their radius in FWidth, so it stays 10 while the sweep is halved.
        EXPECT_FLOAT_EQ(kept.FWidth, 10.0f);
    }
}

TEST(TrimArc, TheMiddleBetweenTwoCrossingsGoesAndBothEndsRemain) {
    ToolDrawing d;
    d.arc({0, 0}, 10, 0, 180);
    // Both lines start at the centre and so meet the circle once each, at 60 and at 120 degrees.
    d.line({0, 0}, ToolDrawing::pointAt({0, 0}, 15, 60));
    d.line({0, 0}, ToolDrawing::pointAt({0, 0}, 15, 120));
    d.calcAll();
    ASSERT_TRUE(trimAtPoint(d.ctx, ToolDrawing::pointAt({0, 0}, 10, 90)).Result);
    const std::vector<TKV_Path*> arcs = d.ofType(ShapeTypes::Arc);
    ASSERT_EQ(arcs.size(), 2u);
    expectPoint(arcs[0]->FStartPt, {10, 0}, kExact, "first piece from the start");
    expectPoint(arcs[0]->FEndPt, ToolDrawing::pointAt({0, 0}, 10, 60), kOnChord, "to the first crossing");
    EXPECT_NEAR(arcs[0]->FSweepAngle, 60.0f, 0.1f);
    // Unlike the second piece of a line, that of an arc runs forwards, from the cut to the old
    // end, and so keeps the direction of the sweep.
    expectPoint(arcs[1]->FStartPt, ToolDrawing::pointAt({0, 0}, 10, 120), kOnChord, "second piece");
    expectPoint(arcs[1]->FEndPt, {-10, 0}, kExact, "to the end");
    EXPECT_NEAR(arcs[1]->FSweepAngle, 60.0f, 0.1f);
}

TEST(TrimArc, PiecesOfFourTenthsOrLessAlongTheArcAreNotKept) {
    ToolDrawing d;
    TKV_Path* arc = d.arc({0, 0}, 10, 0, 90);
    // 0.04 rad = 0.4 mm along the arc from the start; 0.05 rad = 0.5 mm.
    std::unique_ptr<TKV_Path> p1, p2;
    makeArcPieces(d.doc, *arc, p1, p2, ToolDrawing::pointAt({0, 0}, 10, 0.04 * 180 / kPi),
                  ToolDrawing::pointAt({0, 0}, 10, 60));
    // A piece that is too short comes back as an empty pointer, so callers have to test each of
    // the two before using it.
    EXPECT_FALSE(p1);
    ASSERT_TRUE(p2);
    // The same two pointers are passed again: the call replaces whatever they held, so p1 changes
    // from empty to a piece.
    makeArcPieces(d.doc, *arc, p1, p2, ToolDrawing::pointAt({0, 0}, 10, 0.05 * 180 / kPi),
                  ToolDrawing::pointAt({0, 0}, 10, 60));
    ASSERT_TRUE(p1);
    EXPECT_NEAR(p1->FSweepAngle, 0.05 * 180 / kPi, 0.01);
    EXPECT_NEAR(p2->FSweepAngle, 30.0f, 0.01f);
}

// The ends of the first piece, at 0 and 200 degrees, can also be joined by 160 degrees the other
// way. The two points alone do not settle the sweep; it has to follow the 300 degrees of the arc
// being cut.
TEST(TrimArc, APieceLongerThanHalfTheCircleGoesTheLongWayRound) {
    ToolDrawing d;
    TKV_Path* arc = d.arc({0, 0}, 10, 0, 300);
    std::unique_ptr<TKV_Path> p1, p2;
    makeArcPieces(d.doc, *arc, p1, p2, ToolDrawing::pointAt({0, 0}, 10, 200), ToolDrawing::pointAt({0, 0}, 10, 250));
    ASSERT_TRUE(p1 && p2);
    EXPECT_NEAR(p1->FSweepAngle, 200.0f, 0.05f);
    EXPECT_NEAR(p2->FSweepAngle, 50.0f, 0.05f);
    // The length confirms the long way: 10 * 200 * pi / 180 = 34.9, against 27.9 for the short
    // one.
    EXPECT_NEAR(p1->calcTotalLength(), 10 * 200 * kPi / 180, 0.01);
}

// A circle has no ends of its own, so two cuts leave one piece and not two. The cuts lie at 0 and
// 90 degrees with the click at 45 between them, which leaves 360 - 90 = 270.
TEST(TrimCircle, TheArcOnTheOtherSideOfTheClickRemains) {
    ToolDrawing d;
    TKV_Path* circle = d.circle({0, 0}, 20);
    d.line({0, 0}, {15, 0});
    d.line({0, 0}, {0, 15});
    d.calcAll();
    const int circleId = circle->FID;
    const TToolOutcome out = trimAtPoint(d.ctx, ToolDrawing::pointAt({0, 0}, 10, 45));
    ASSERT_TRUE(out.Result);
    EXPECT_EQ(d.doc.findShapeByID(circleId), nullptr);
    const std::vector<TKV_Path*> arcs = d.ofType(ShapeTypes::Arc);
    ASSERT_EQ(arcs.size(), 1u);
    TKV_Path& kept = *arcs.front();
    // The sign is left open, since the arc may run either way round; the two points tested below
    // settle which side was kept.
    EXPECT_NEAR(std::fabs(kept.FSweepAngle), 270.0f, 0.1f);
    // The circle was drawn with a width of 20, its diameter; the arc that replaces it stores the
    // radius, 10.
    EXPECT_FLOAT_EQ(kept.FWidth, 10.0f);
    expectLineBetween(kept, {10, 0}, {0, 10}, kOnChord, "kept arc ends");
    EXPECT_TRUE(IsPointOnCircularShape(ToolDrawing::pointAt({0, 0}, 10, 225), kept));
    EXPECT_FALSE(IsPointOnCircularShape(ToolDrawing::pointAt({0, 0}, 10, 45), kept));
    EXPECT_TRUE(d.ofType(ShapeTypes::Ellipse).empty());
}

TEST(TrimCircle, CutPointsAcrossTheOutlinesStartAreFoundRoundTheEnd) {
    // The circle's outline starts and ends at its leftmost point: a click
    // there finds one cut point each way round.
    ToolDrawing d;
    d.circle({0, 0}, 20);
    d.line({0, 0}, ToolDrawing::pointAt({0, 0}, 15, 150));
    d.line({0, 0}, ToolDrawing::pointAt({0, 0}, 15, 210));
    d.calcAll();
    // From 178 degrees one search reaches the cut at 150 directly, while the other has to pass the
    // join at 180 to find the one at 210. Stopping at the join would miss the second cut. The kept
    // arc sweeps 360 - 60 = 300 degrees.
    ASSERT_TRUE(trimAtPoint(d.ctx, ToolDrawing::pointAt({0, 0}, 10, 178)).Result);
    const std::vector<TKV_Path*> arcs = d.ofType(ShapeTypes::Arc);
    ASSERT_EQ(arcs.size(), 1u);
    EXPECT_NEAR(std::fabs(arcs[0]->FSweepAngle), 300.0f, 0.1f);
    EXPECT_TRUE(IsPointOnCircularShape(ToolDrawing::pointAt({0, 0}, 10, 0), *arcs[0]));
    EXPECT_FALSE(IsPointOnCircularShape(ToolDrawing::pointAt({0, 0}, 10, 180), *arcs[0]));
}

// With a single crossing both directions lead to the same cut point, so no second point is there
// to bound a remaining arc, and the circle is removed just as if nothing crossed it.
TEST(TrimCircle, WithOneCutPointOrNoneTheWholeCircleGoes) {
    for (int crossings : {0, 1}) {
        ToolDrawing d;
        d.circle({0, 0}, 20);
        if (crossings == 1) d.line({0, 0}, {15, 0});
        d.calcAll();
        const TToolOutcome out = trimAtPoint(d.ctx, ToolDrawing::pointAt({0, 0}, 10, 100));
        EXPECT_TRUE(out.Result);
        EXPECT_TRUE(d.ofType(ShapeTypes::Ellipse).empty()) << crossings;
        EXPECT_TRUE(d.ofType(ShapeTypes::Arc).empty()) << crossings;
    }
}

// The first ellipse is plainly not a circle. The second is only 0.002 out of round but its sizes
// become 10.00 and 10.01 at two decimals, and it is refused with a message of its own. In both
// cases nothing may be removed before the refusal is certain, so the shape, its type and the count
// are checked afterwards.
TEST(TrimRefusals, ShapesThatCannotBeTrimmedStayAndSaySo) {
    struct Case {
        const char* what;
        float width;
        float height;
        bool result;
        const char* message;
    };
    const Case cases[] = {
        {"an ellipse 0.02 out of round", 20.0f, 20.02f, false, "TrimmingNotSupported"},
        {"a near-circle whose rounded sizes differ", 10.004f, 10.006f, false, "OvalTrimmingNotSupported"},
    };
    for (const Case& c : cases) {
        ToolDrawing d;
        TKV_Path* e = d.ellipse({0, 0}, c.width, c.height);
        d.line({0, 0}, {15, 0});
        d.calcAll();
        const TToolOutcome out = trimAtPoint(d.ctx, {0, c.height / 2});
        EXPECT_EQ(out.Result, c.result) << c.what;
        // A refusal changes nothing, so no snapshot is asked for; otherwise undo would gain a step
        // without effect.
        EXPECT_FALSE(out.TakeSnapshot) << c.what;
        ASSERT_EQ(out.MessageKeys.size(), 1u) << c.what;
        EXPECT_EQ(out.MessageKeys.front(), QString::fromLatin1(c.message)) << c.what;
        EXPECT_TRUE(d.holds(e)) << c.what;
        EXPECT_EQ(e->FShapeType, ShapeTypes::Ellipse) << c.what;
        EXPECT_EQ(d.doc.count(), 2) << c.what;
    }
}

// Both clicks fail, but only the one that hits a shape has something to tell the user; a click on
// empty canvas stays silent.
TEST(TrimRefusals, ADotIsRefusedAndEmptyCanvasDoesNothing) {
    ToolDrawing d;
    d.dot({5, 5});
    TToolOutcome out = trimAtPoint(d.ctx, {5, 5});
    EXPECT_FALSE(out.Result);
    EXPECT_FALSE(out.TakeSnapshot);
    ASSERT_EQ(out.MessageKeys.size(), 1u);
    EXPECT_EQ(out.MessageKeys.front(), QStringLiteral("TrimmingNotSupported"));

    out = trimAtPoint(d.ctx, {50, 50});
    EXPECT_FALSE(out.Result);
    EXPECT_FALSE(out.TakeSnapshot);
    EXPECT_TRUE(out.MessageKeys.empty());
    EXPECT_EQ(d.doc.count(), 1);
}

TEST(TrimBezier, TheMiddleGoesAndBothPartsKeepTheCurve) {
    ToolDrawing d;
    const TPointF a{0, 0}, b{10, 20}, c{30, 20}, e{40, 0};
    TKV_Path* curve = d.bezier(a, b, c, e);
    d.line({10, -5}, {10, 25});
    d.line({30, -5}, {30, 25});
    d.calcAll();
    const int id = curve->FID;
    // At t = 0.5 the curve is at x = 20 and y = 3/4 * 20 = 15, so the click lies on it, between
    // the crossings at x = 10 and x = 30.
    ASSERT_TRUE(trimAtPoint(d.ctx, {20, 15}).Result);

    const std::vector<TKV_Path*> curves = d.ofType(ShapeTypes::Bezier);
    ASSERT_EQ(curves.size(), 2u);
    // The first part is the same shape object with its id.
    EXPECT_EQ(curves[0], curve);
    // A curve differs here from a line, whose pieces are all new shapes: the first part goes on
    // living in the clicked object, so its pointer and id stay valid while its end moves.
    EXPECT_EQ(curve->FID, id);
    expectPoint(curve->FStartPt, a, kExact, "first part start");
    // The split parameter is found by sampling, so the cut ends are allowed 0.05, while the
    // curve's own ends must keep their exact place.
    EXPECT_NEAR(curve->FEndPt.X, 10.0f, 0.05f);
    TKV_Path* last = curves[1];
    EXPECT_NE(last->FID, id);
    EXPECT_NEAR(last->FStartPt.X, 30.0f, 0.05f);
    expectPoint(last->FEndPt, e, kExact, "last part end");
    // Every point of both parts lies on the original curve (100 samples
    // each; the split point comes from sampling t, the handles are exact).
    for (TKV_Path* part : curves)
        for (int i = 0; i <= 100; ++i)
            EXPECT_LT(distanceToCubic(cubicPoint(*part, i / 100.0), a, b, c, e), 2e-3) << i;
    // The remaining first part meets its crossing line again.
    EXPECT_FALSE(getIntersectionsOfShape(d.list, curve).empty());
}

// With no crossing before the click the first part, which would have reused the clicked object,
// does not exist. The object therefore leaves the document and the part that remains is a new
// shape.
TEST(TrimBezier, AnEndPieceTakesTheShapeWithIt) {
    ToolDrawing d;
    TKV_Path* curve = d.bezier({0, 0}, {10, 20}, {30, 20}, {40, 0});
    d.line({30, -5}, {30, 25});
    d.calcAll();
    // Clicked before the only crossing: nothing before it remains, the part after it does.
    ASSERT_TRUE(trimAtPoint(d.ctx, {20, 15}).Result);
    EXPECT_FALSE(d.holds(curve));
    const std::vector<TKV_Path*> curves = d.ofType(ShapeTypes::Bezier);
    ASSERT_EQ(curves.size(), 1u);
    EXPECT_NEAR(curves[0]->FStartPt.X, 30.0f, 0.05f);
    expectPoint(curves[0]->FEndPt, {40, 0}, kExact);
}

// Stands in for the mandala routines and only notes what they are called with, so nothing reaches
// the document through these hooks. The hooks keep a pointer to the log, which therefore has to
// stay where it is for as long as the context may call them.
struct MandalaLog {
    std::vector<std::pair<QString, std::pair<TPointF, TPointF>>> added;
    std::vector<std::pair<int, bool>> updated;
    void wire(TGeometryToolContext& ctx) {
        // Builds a hook for each kind of shape; kind is copied into the inner lambda, so the hook
        // still knows it after wire has returned.
        auto logAdd = [this](const char* kind) {
            return [this, kind](const TKV_Path& p) { added.push_back({QString::fromLatin1(kind), {p.FStartPt, p.FEndPt}}); };
        };
        ctx.Mandala.addMandalaLine = logAdd("line");
        ctx.Mandala.addMandalaArc = logAdd("arc");
        ctx.Mandala.addMandalaBezier = logAdd("bezier");
        ctx.Mandala.updateMandalaReplicas = [this](TKV_Path& s, bool calc) { updated.push_back({s.FID, calc}); };
    }
};

TEST(TrimMandala, ALineOfAGroupIsReplacedByItsPiecesInEverySection) {
    ToolDrawing d;
    MandalaLog log;
    log.wire(d.ctx);
    TKV_Path* member = d.line({0, 0}, {20, 0});
    TKV_Path* copy = d.line({0, 10}, {20, 10});
    // A shared mandala id is what makes the two lines one group; trimming one of them affects
    // both.
    member->FMandalaID = copy->FMandalaID = d.doc.getNextID();
    d.line({5, -3}, {5, 3});
    d.line({15, -3}, {15, 3});
    d.calcAll();
    ASSERT_TRUE(trimAtPoint(d.ctx, {10, 0.1f}).Result);
    // The group is gone; its pieces went to the mandala routine, not into the document.
    EXPECT_EQ(d.doc.count(), 2);
    // Only the pieces of the clicked member are passed on, two calls in all, and not those of the
    // copy at y = 10. They have the same ends and order as for a plain line, the second running
    // back from the old end.
    ASSERT_EQ(log.added.size(), 2u);
    EXPECT_EQ(log.added[0].first, QStringLiteral("line"));
    expectPoint(log.added[0].second.first, {0, 0}, kExact);
    expectPoint(log.added[0].second.second, {5, 0}, kExact);
    expectPoint(log.added[1].second.first, {20, 0}, kExact);
    expectPoint(log.added[1].second.second, {15, 0}, kExact);
}

// The first part stays in the clicked object and remains a member, so its group is refreshed
// through updateMandalaReplicas, once and with false as the second argument. The last part is new
// and goes to addMandalaBezier, which is why the document holds just one curve afterwards.
TEST(TrimMandala, ABezierMemberThatStaysHasItsCopiesRebuilt) {
    ToolDrawing d;
    MandalaLog log;
    log.wire(d.ctx);
    TKV_Path* curve = d.bezier({0, 0}, {10, 20}, {30, 20}, {40, 0});
    curve->FMandalaID = d.doc.getNextID();
    d.line({10, -5}, {10, 25});
    d.line({30, -5}, {30, 25});
    d.calcAll();
    ASSERT_TRUE(trimAtPoint(d.ctx, {20, 15}).Result);
    EXPECT_TRUE(d.holds(curve));
    ASSERT_EQ(log.updated.size(), 1u);
    EXPECT_EQ(log.updated[0], std::make_pair(curve->FID, false));
    ASSERT_EQ(log.added.size(), 1u);
    EXPECT_EQ(log.added[0].first, QStringLiteral("bezier"));
    expectPoint(log.added[0].second.second, {40, 0}, kExact);
    EXPECT_EQ(d.ofType(ShapeTypes::Bezier).size(), 1u);
}

// Whether the shape can be trimmed has to be settled before the group is taken apart; otherwise a
// refused click would already have cost the copy at (30, 0).
TEST(TrimMandala, AnOvalMemberThatCannotBeTrimmedKeepsItsGroup) {
    ToolDrawing d;
    MandalaLog log;
    log.wire(d.ctx);
    TKV_Path* oval = d.ellipse({0, 0}, 10.004f, 10.006f);
    TKV_Path* copy = d.ellipse({30, 0}, 10.004f, 10.006f);
    oval->FMandalaID = copy->FMandalaID = d.doc.getNextID();
    d.calcAll();
    // Half the height of 10.006 is 5.003, so the click lies on the top of the oval.
    const TToolOutcome out = trimAtPoint(d.ctx, {0, 5.003f});
    EXPECT_FALSE(out.Result);
    EXPECT_FALSE(out.TakeSnapshot);
    EXPECT_TRUE(d.holds(oval));
    EXPECT_TRUE(d.holds(copy));
    EXPECT_TRUE(log.added.empty());
}

} // namespace

// Elliptic arcs (axis ratio 1.001 to 20, up to 0.36 m across, where the drawn
// outline stays within the trim tool's 0.06 of the curve, signed sweeps of
// 120 to 300 degrees of the ellipse parameter) crossed by two lines; a click
// between the crossings cuts the middle out. Both pieces keep the ellipse,
// run from the arc's ends to the crossings, and sweep the parameter so that
// each ends where its end point lies.
TEST(TrimArc, AnEllipticArcsPiecesSweepItsOwnParameter) {
    int trimmed = 0;
    for (std::uint32_t seed = 1; seed <= 40; ++seed) {
        std::mt19937 rng(seed);
        std::uniform_real_distribution<double> unit(0.0, 1.0);
        // The larger half axis runs from 10 to 180 and both it and the ratio are drawn on a
        // logarithmic scale, so small and nearly round ellipses come up as readily as large and
        // flat ones.
        const double rmax = 10.0 * std::pow(18.0, unit(rng)), ratio = std::pow(20.0, unit(rng)) + 0.001;
        const bool tall = unit(rng) < 0.5;
        const double rx = tall ? rmax / ratio : rmax, ry = tall ? rmax : rmax / ratio;
        const TrueEllipse e{(unit(rng) - 0.5) * 400, (unit(rng) - 0.5) * 400, rx, ry};
        const double a0 = unit(rng) * 2 * kPi, sweep = (120 + 180 * unit(rng)) * kPi / 180 * (unit(rng) < 0.5 ? 1 : -1);
        ToolDrawing d;
        auto s = d.newShape();
        // The ends come from the ellipse at the parameters a0 and a0 + sweep, and the sweep is
        // that same difference in degrees. On an ellipse this is not the angle seen from the
        // centre, and the pieces must keep to the same measure.
        s->drawArcPath({float(e.cx), float(e.cy)}, {float(rx), float(ry)}, e.at(a0), e.at(a0 + sweep),
                       static_cast<float>(sweep * 180 / kPi));
        TKV_Path* arc = d.add(std::move(s));
        // Two lines along the outward normal, each crossing the curve once.
        const double rmin = std::min(rx, ry);
        for (double k : {0.3, 0.7}) {
            const double a = a0 + sweep * k;
            // The normal of an ellipse at parameter a has the direction (cos a / rx, sin a / ry);
            // dividing by its length nl turns the distances below into plain drawing units.
            const double nx = std::cos(a) / rx, ny = std::sin(a) / ry, nl = std::hypot(nx, ny);
            const TPointF p = e.at(a);
            // rmin^2 / rmax is the smallest radius of curvature of the ellipse. Going inwards by
            // at most a tenth of it keeps the line from reaching another part of the curve: half
            // axes of 100 and 10 give min(1, 0.1 * 100 / 100) = 0.1.
            const double out = 5.0, in = std::min(1.0, 0.1 * rmin * rmin / rmax);
            d.line({static_cast<float>(p.X + nx / nl * out), static_cast<float>(p.Y + ny / nl * out)},
                   {static_cast<float>(p.X - nx / nl * in), static_cast<float>(p.Y - ny / nl * in)});
        }
        d.calcAll();
        const std::string what = "seed " + std::to_string(seed) + " r " + std::to_string(rx) + ", " +
                                 std::to_string(ry) + " sweep " + std::to_string(sweep * 180 / kPi);
        std::vector<TPointF> cuts;
        for (const TIntersection* r : getIntersectionsOfShape(d.list, arc)) cuts.push_back(r->FPoint);
        // Exactly one cut for each line; with more, the click in the middle would no longer be
        // sure to remove the part between 0.3 and 0.7 of the sweep.
        ASSERT_EQ(cuts.size(), 2u) << what;
        for (TPointF c : cuts) ASSERT_LE(e.distance(c), 1e-3) << what;
        // Copied before the trim, because the arc does not come through it unchanged and its old
        // ends are needed to check the pieces.
        const TPointF start = arc->FStartPt, end = arc->FEndPt;
        ASSERT_TRUE(trimAtPoint(d.ctx, e.at(a0 + sweep * 0.5)).Result) << what;
        const std::vector<TKV_Path*> arcs = d.ofType(ShapeTypes::Arc);
        ASSERT_EQ(arcs.size(), 2u) << what;
        for (const TKV_Path* piece : arcs) {
            EXPECT_FLOAT_EQ(piece->FWidth, float(rx)) << what;
            EXPECT_FLOAT_EQ(piece->FHeight, float(ry)) << what;
            expectArcOfItsEllipse(*piece, 0.01, what);
            EXPECT_GT(std::fabs(piece->FSweepAngle), 0.0f) << what;
            EXPECT_LT(std::fabs(piece->FSweepAngle), std::fabs(sweep * 180 / kPi)) << what;
            // Both pieces have to run the same way as the arc; an opposite sign would draw the
            // rest of the ellipse instead of the piece.
            EXPECT_EQ(piece->FSweepAngle > 0, sweep > 0) << what;
        }
        // One piece from the start to a cut, the other from a cut to the end.
        const auto nearCut = [&](TPointF p) {
            return std::any_of(cuts.begin(), cuts.end(), [&](TPointF c) { return calcDistance(c, p) <= 1e-3; });
        };
        // The order of the two pieces in the document is not assumed: the one that begins at the
        // arc's old start is taken as the head, the other as the tail.
        const bool firstFromStart = calcDistance(arcs[0]->FStartPt, start) <= 1e-4;
        const TKV_Path& head = firstFromStart ? *arcs[0] : *arcs[1];
        const TKV_Path& tail = firstFromStart ? *arcs[1] : *arcs[0];
        expectPoint(head.FStartPt, start, kExact, what);
        EXPECT_TRUE(nearCut(head.FEndPt)) << what;
        EXPECT_TRUE(nearCut(tail.FStartPt)) << what;
        expectPoint(tail.FEndPt, end, kExact, what);
        ++trimmed;
    }
    // Every seed has to get through to the end of the loop, so no generated drawing is passed over
    // unnoticed.
    EXPECT_EQ(trimmed, 40);
}
